// What every host-window suite shares: its own dev service with fresh data, Xvfb with
// WebKitWebDriver, steps that stop at the first failure (leaving a screenshot), and SMS sign-in.
// Run the suites through tools/with-keyring.sh (private session bus, keyring, HOME, XDG folders).
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { DEV_PORT, devJson, trustDevCa } from '../e2e/devService.mjs';
import { hostBinary, launchHost, startDisplayAndDriver, waitForShell } from './hostApp.mjs';
import { startDevServiceWhenFree, within } from '../support/processes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const build = path.resolve(process.env.VORLANE_BUILD ?? path.join(here, '../../build'));

/**
 * Starts the suite's dev service and desktop; `suite.host` is set by `suite.launch()`.
 * Call `start` from `before` and `stop` from `after`.
 */
export function hostSuite(name) {
  const suite = {
    service: null,
    desktop: null,
    host: null,
    dataDir: '',
    failedStep: '',
    async start() {
      if (!process.env.VORLANE_KEYRING_INNER)
        throw new Error('run this suite through tools/with-keyring.sh');
      const tlsDir = path.join(build, 'devservice', 'tls');
      trustDevCa(path.join(tlsDir, 'ca.pem'));
      suite.dataDir = mkdtempSync(path.join(os.tmpdir(), `vorlane-host-${name}-`));
      suite.service = await startDevServiceWhenFree(
        path.join(build, 'devservice', 'vorlane-devservice'),
        DEV_PORT,
        ['--data', suite.dataDir, '--tls', tlsDir, '--reset'],
      );
      await devJson('GET', '/dev/health');
      suite.desktop = await startDisplayAndDriver();
    },
    async stop() {
      await suite.host?.session.end();
      await suite.desktop?.stop();
      await suite.service?.stop();
      if (suite.dataDir) rmSync(suite.dataDir, { recursive: true, force: true });
    },
    /** Starts (or restarts) the host and waits for the page's shell. */
    async launch() {
      suite.host = await launchHost(suite.desktop.driver, hostBinary(build));
      await waitForShell(suite.host.session);
      return suite.host;
    },
    /** An `it` that builds on the steps before it: skipped once one failed. */
    step(title, fn) {
      it(title, async (t) => {
        if (suite.failedStep) {
          t.skip(`needs "${suite.failedStep}"`);
          return;
        }
        try {
          await fn();
        } catch (error) {
          suite.failedStep = title;
          await keepScreenshot(suite, title);
          if (suite.service)
            console.error(`dev service log (tail):\n${suite.service.log().slice(-2000)}`);
          throw error;
        }
      });
    },
  };
  return suite;
}

async function keepScreenshot(suite, title) {
  try {
    const folder = path.join(build, 'tests', 'host-e2e');
    mkdirSync(folder, { recursive: true });
    const file = path.join(folder, `failed-${title.replace(/\W+/g, '-')}.png`);
    writeFileSync(
      file,
      Buffer.from(await within(suite.host.session.screenshot(), 15_000, 'a screenshot'), 'base64'),
    );
    console.error(`screenshot of the window: ${file}`);
  } catch {
    // no window to show
  }
}

/** Signs in by SMS through the profile route's sign-in panel; resolves with the shown name. */
export async function signInBySms(session, phone) {
  const before = await session.execute(
    () => document.querySelector('.sidebar-footer .account-name')?.textContent.trim() ?? '',
  );
  await session.execute(() => {
    location.hash = '#/profile';
  });
  await session.waitUntil(() => document.querySelector('form.login-panel input[name="phone"]'), {
    what: 'the sign-in panel',
  });
  await session.type(await session.find('form.login-panel input[name="phone"]'), phone);
  await session.click(await session.find('form.login-panel .login-send-button'));
  await session.waitUntil(
    (wanted) => document.querySelector('.login-hint')?.textContent.includes(wanted),
    { args: [phone], what: 'the code-sent hint' },
  );
  const { code } = await devJson('GET', `/dev/sms/latest?phone=${phone}`);
  await session.type(await session.find('form.login-panel input[name="code"]'), code);
  await session.click(await session.find('form.login-panel .login-submit'));
  await session.waitUntil(() => !document.querySelector('form.login-panel'), {
    what: 'the sign-in panel to go',
  });
  return session.waitUntil(
    (old) => {
      const shown = document.querySelector('.sidebar-footer .account-name')?.textContent.trim();
      return shown && shown !== old ? shown : null;
    },
    { args: [before], what: 'the account block to show the member' },
  );
}

/**
 * Opens the mall's `n`-th product card and waits for its detail. Gives the product's title and
 * whether it can be bought (a sold-out product disables its buttons).
 */
export async function openMallCard(session, n) {
  const title = await session.execute(
    (i) =>
      document
        .querySelectorAll('.mall-grid .mall-card')
        [i].querySelector('.mall-card-title')
        .textContent.trim(),
    n,
  );
  await session.click((await session.findAll('.mall-grid .mall-card'))[n]);
  await session.waitUntil(
    (wanted) =>
      document.querySelector('.mall-detail .mall-detail-title')?.textContent.trim() === wanted,
    { args: [title], what: `the detail of "${title}"` },
  );
  const soldOut = await session.execute(
    () => document.querySelector('.mall-detail .brand-button').disabled,
  );
  return { title, inStock: !soldOut };
}
