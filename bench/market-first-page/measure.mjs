#!/usr/bin/env node
// Market first page and next page: the host (automation variant, in Xvfb, through
// WebKitWebDriver) against the same built page in Debian's Chromium, in one run.
//
//   node bench/market-first-page/measure.mjs [--build DIR] [--runs N] [--host-env NAME=VALUE ...]
//
// Runs itself inside tools/with-keyring.sh (private Secret Service and HOME) and starts its
// own dev service on 43117 (fresh data folder, seeded); nothing else may hold that port.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import { DEV_PORT, devJson, trustDevCa } from '../../tests/e2e/devService.mjs';
import { serveStatic } from '../../tests/e2e/staticServer.mjs';
import {
  hostBinary,
  launchHost,
  startDisplayAndDriver,
  waitForExit,
  waitForShell,
} from '../../tests/host-e2e/hostApp.mjs';
import { startDevServiceWhenFree } from '../../tests/support/processes.mjs';
import { launchChromiumApp } from './chromiumApp.mjs';
import {
  installFirstCardsWatch,
  listIdleProbe,
  nextPageProbe,
  readFirstCards,
} from './pageProbes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
// The host's main window size, given to Chromium as well.
const WINDOW = { width: 1360, height: 860 };

if (!process.env.VORLANE_KEYRING_INNER) {
  const inner = spawnSync(
    path.join(root, 'tools/with-keyring.sh'),
    [process.execPath, fileURLToPath(import.meta.url), ...process.argv.slice(2)],
    { stdio: 'inherit' },
  );
  process.exit(inner.status ?? 1);
}

function options(argv) {
  const result = { build: path.join(root, 'build'), runs: 7, hostEnv: {} };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--build') result.build = path.resolve(argv[++i]);
    else if (argv[i] === '--runs') result.runs = Math.max(1, Number(argv[++i]));
    else if (argv[i] === '--host-env' && /^\w+=/.test(argv[i + 1] ?? '')) {
      // For trying web view settings on the host only, e.g. WEBKIT_DISABLE_COMPOSITING_MODE=1.
      const [name, ...value] = argv[++i].split('=');
      result.hostEnv[name] = value.join('=');
    } else throw new Error(`unknown option ${argv[i]}`);
  }
  return result;
}

// Wall-clock milliseconds with sub-millisecond resolution, comparable to a page's timeOrigin.
const now = () => performance.timeOrigin + performance.now();

function median(values) {
  const sorted = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
  if (!sorted.length) return NaN;
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

/** The figures of one run from the probes' answers and the process start time (NaN: not seen). */
function figures(startedAt, first, next) {
  const cardsAt = first.already ? NaN : first.paintedAt;
  return {
    startToNavigation: first.timeOrigin - startedAt,
    navigationToCards: cardsAt,
    startToCards: first.timeOrigin + cardsAt - startedAt,
    probeCaughtCards: !first.already,
    scrollToCards: next.paintedAt - next.startedAt,
    scrollToDom: next.inDomAt - next.startedAt,
    nextPageCards: next.after - next.before,
  };
}

async function measureHost(driver, binary) {
  const startedAt = now();
  const { session, pid } = await launchHost(driver, binary);
  try {
    await session.setScriptTimeout(120_000);
    // The watch goes in as soon as the page's own document is there.
    await session.waitUntil(
      `if (location.protocol === 'about:') return false; (${installFirstCardsWatch})(); return true;`,
      { limitMs: 90_000, what: 'the page document' },
    );
    const first = await session.waitUntil(readFirstCards, {
      limitMs: 90_000,
      what: 'the first cards',
    });
    await waitForShell(session);
    await session.waitUntil(listIdleProbe, { what: 'the first page to settle' });
    const next = await session.executeAsync(nextPageProbe);
    return figures(startedAt, first, next);
  } finally {
    // Ending the session ends the host the driver started.
    await session.end();
    if (pid) await waitForExit(pid, 30_000);
  }
}

async function measureChromium(url) {
  const app = await launchChromiumApp(url, WINDOW, now, `(${installFirstCardsWatch})();`);
  try {
    const { page } = app;
    const first = await (
      await page.waitForFunction(readFirstCards, null, { timeout: 90_000 })
    ).jsonValue();
    await page.waitForFunction(listIdleProbe, null, { timeout: 90_000, polling: 100 });
    const next = await page.evaluate(nextPageProbe);
    return figures(app.startedAt, first, next);
  } finally {
    await app.close();
  }
}

function report(label, runs) {
  const keys = [
    'startToNavigation',
    'navigationToCards',
    'startToCards',
    'scrollToDom',
    'scrollToCards',
  ];
  const medians = Object.fromEntries(keys.map((key) => [key, median(runs.map((run) => run[key]))]));
  const caught = runs.filter((run) => run.probeCaughtCards).length;
  console.log(
    `${label.padEnd(9)} ` +
      keys.map((key) => `${key} ${medians[key].toFixed(0)} ms`).join(', ') +
      ` (first cards seen in ${caught}/${runs.length} runs)`,
  );
  return medians;
}

async function main() {
  const opts = options(process.argv.slice(2));
  const binary = hostBinary(opts.build);
  const service = path.join(opts.build, 'devservice', 'vorlane-devservice');
  const tlsDir = path.join(opts.build, 'devservice', 'tls');
  const dist = path.join(opts.build, 'ui', 'dist');
  for (const needed of [service, path.join(tlsDir, 'ca.pem'), path.join(dist, 'index.html')]) {
    if (!existsSync(needed)) throw new Error(`missing ${needed}: build first`);
  }
  trustDevCa(path.join(tlsDir, 'ca.pem'));
  const dataDir = mkdtempSync(path.join(os.tmpdir(), 'vorlane-bench-'));
  let dev;
  let page;
  let desktop;
  try {
    dev = await startDevServiceWhenFree(service, DEV_PORT, [
      '--data',
      dataDir,
      '--tls',
      tlsDir,
      '--reset',
    ]);
    await devJson('GET', '/dev/health');
    page = await serveStatic(dist);
    desktop = await startDisplayAndDriver({ ...process.env, ...opts.hostEnv });
    if (Object.keys(opts.hostEnv).length)
      console.log(`host environment adds ${JSON.stringify(opts.hostEnv)}`);
    const host = [];
    const browser = [];
    // One unmeasured round fills the file caches; then the two alternate so both see the same load.
    for (let round = 0; round <= opts.runs; round++) {
      const h = await measureHost(desktop.driver, binary);
      const c = await measureChromium(`${page.url}/`);
      if (round === 0) continue;
      host.push(h);
      browser.push(c);
      console.log(
        `run ${round}: host ${h.startToCards.toFixed(0)} / ${h.scrollToCards.toFixed(0)} ms, ` +
          `chromium ${c.startToCards.toFixed(0)} / ${c.scrollToCards.toFixed(0)} ms`,
      );
    }
    console.log(
      `medians over ${opts.runs} runs (app start to first cards / scroll to next cards):`,
    );
    const h = report('host', host);
    const c = report('chromium', browser);
    console.log(
      `ratio host/chromium, app start to first cards: ${(h.startToCards / c.startToCards).toFixed(2)}`,
    );
    console.log(
      `ratio host/chromium, scroll to next cards:     ${(h.scrollToCards / c.scrollToCards).toFixed(2)}`,
    );
  } finally {
    await desktop?.stop();
    await page?.close();
    await dev?.stop();
    rmSync(dataDir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`bench: ${error.stack ?? error.message}`);
  process.exitCode = 1;
});
