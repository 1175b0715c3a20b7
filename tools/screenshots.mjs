// Takes the README's screenshots of the real window: the host under Xvfb against a freshly
// seeded dev service of the build; the market, the sign-in panel, and the market in Korean
// with the dark theme. Run through tools/with-keyring.sh (make screenshots does).
// Usage: node tools/screenshots.mjs BUILD OUT_DIR
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, renameSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { devJson, trustDevCa, DEV_PORT } from '../tests/e2e/devService.mjs';
import {
  hostBinary,
  launchHost,
  startDisplayAndDriver,
  waitForShell,
} from '../tests/host-e2e/hostApp.mjs';
import { startDevServiceWhenFree, waitFor } from '../tests/support/processes.mjs';

const run = promisify(execFile);
const APP_ID = 'com.vorlane.desktop';

const [buildArg, outArg] = process.argv.slice(2);
if (!buildArg || !outArg) {
  console.error('usage: node tools/screenshots.mjs BUILD OUT_DIR');
  process.exit(2);
}
if (!process.env.VORLANE_KEYRING_INNER) {
  console.error('screenshots: run through tools/with-keyring.sh');
  process.exit(2);
}
const build = path.resolve(buildArg);
const out = path.resolve(outArg);

/** The host's main window on `display` (xwininfo lists its class), as an X window id. */
async function windowId(display) {
  return waitFor(
    async () => {
      const { stdout } = await run('xwininfo', ['-root', '-tree'], {
        env: { ...process.env, DISPLAY: display },
      });
      const line = stdout
        .split('\n')
        .find((l) => l.includes(`("${APP_ID}" `) && /\s(\d{3,})x(\d{3,})\+/.test(l));
      return line?.trim().split(/\s+/)[0] ?? null;
    },
    { limitMs: 30_000, what: 'the main window' },
  );
}

/** Every image on screen has loaded (natural size > 0) and the fonts are ready. */
function imagesLoaded(session, scope) {
  return session.waitUntil(
    (selector) => {
      const images = Array.from(document.querySelectorAll(`${selector} img`));
      return (
        document.fonts.status === 'loaded' &&
        images.length > 0 &&
        images.every((image) => image.complete && image.naturalWidth > 0)
      );
    },
    { args: [scope], limitMs: 60_000, what: `the images of ${scope}` },
  );
}

async function marketShown(session, lang) {
  await session.waitUntil(
    (wanted) =>
      document.querySelectorAll('.item-list .market-card').length >= 4 &&
      document.querySelector('.market-card-title') &&
      (!wanted || document.documentElement.lang === wanted),
    { args: [lang], limitMs: 60_000, what: 'the market list' },
  );
  await imagesLoaded(session, '.item-list');
}

async function shoot(display, name) {
  // Let transitions and the last paint settle before the capture.
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const id = await windowId(display);
  const file = path.join(out, `${name}.png`);
  const partial = `${file}.tmp.png`;
  await run('import', ['-window', id, '-strip', partial], {
    env: { ...process.env, DISPLAY: display },
  });
  renameSync(partial, file);
  console.log(`screenshots: ${file}`);
}

async function main() {
  mkdirSync(out, { recursive: true });
  const tlsDir = path.join(build, 'devservice', 'tls');
  trustDevCa(path.join(tlsDir, 'ca.pem'));
  const dataDir = mkdtempSync(path.join(os.tmpdir(), 'vorlane-screenshots-'));
  let service;
  let desktop;
  let host;
  try {
    service = await startDevServiceWhenFree(
      path.join(build, 'devservice', 'vorlane-devservice'),
      DEV_PORT,
      ['--data', dataDir, '--tls', tlsDir, '--reset'],
    );
    await devJson('GET', '/dev/health');
    desktop = await startDisplayAndDriver();
    host = await launchHost(desktop.driver, hostBinary(build));
    const { session } = host;
    await waitForShell(session);

    await marketShown(session, 'zh-Hans');
    await shoot(desktop.display, 'market');

    await session.execute(() => {
      location.hash = '#/profile';
    });
    await session.waitUntil(() => document.querySelector('form.login-panel input[name="phone"]'), {
      what: 'the sign-in panel',
    });
    await shoot(desktop.display, 'sign-in');

    // The preferences live in the page's local storage; a reload applies them as a restart would.
    await session.execute(() => {
      localStorage.setItem('vorlane.locale', 'ko');
      localStorage.setItem('vorlane.theme', 'dark');
      location.hash = '#/';
      location.reload();
    });
    await waitForShell(session);
    await session.waitUntil(() => document.documentElement.dataset.theme === 'dark', {
      what: 'the dark theme',
    });
    await marketShown(session, 'ko');
    await shoot(desktop.display, 'dark-korean');
  } finally {
    await host?.session.end().catch(() => {});
    await desktop?.stop();
    await service?.stop();
    rmSync(dataDir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`screenshots: ${error.message}`);
  process.exit(1);
});
