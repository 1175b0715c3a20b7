#!/usr/bin/env node
// A view's first page and next page (the market by default, or the community feed or the mall):
// the host against a bare WebKitGTK window (the headline: same engine, same settings, the page
// fetching the service itself) and Debian's Chromium (a second line), alternated in one run and
// timed by the same page script in all three.
//
//   node bench/market-first-page/measure.mjs [--build DIR] [--runs N] [--view market|community|mall]
//                                            [--host-env NAME=VALUE ...]
//
// Runs itself inside tools/with-keyring.sh (private Secret Service and HOME) and starts its own
// dev service on the build's port (fresh data folder, seeded); nothing else may hold that port.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDevServiceWhenFree, startXvfb } from '../../tests/support/processes.mjs';
import { buildProbeTools, launchProbed, pageScript } from '../probe/probedApp.mjs';
import { stats } from '../probe/stats.mjs';
import { launchChromiumApp } from './chromiumApp.mjs';
import { servePage } from './pageServer.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
// The host's main window size, given to the other two as well.
const WINDOW = { width: 1360, height: 860 };
// Each view's route, its cards, the list that scrolls and its load-more button.
const VIEWS = {
  market: {
    route: '',
    cards: '.item-list .market-card',
    area: '.market-list-pane .market-list-area',
    loadMore: '.load-more',
  },
  community: {
    route: '/community',
    cards: '.feed-list .post-card',
    area: '.community-feed-area',
    loadMore: '.load-more',
  },
  mall: {
    route: '/mall',
    cards: '.mall-grid .mall-card',
    area: '.mall-catalog-pane',
    loadMore: '.mall-load-more',
  },
};

function options(argv) {
  const result = { build: path.join(root, 'build'), runs: 7, hostEnv: {}, view: 'market' };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--build') result.build = path.resolve(argv[++i]);
    else if (argv[i] === '--runs') result.runs = Math.max(1, Number(argv[++i]));
    else if (argv[i] === '--view' && Object.hasOwn(VIEWS, argv[i + 1] ?? ''))
      result.view = argv[++i];
    else if (argv[i] === '--host-env' && /^\w+=/.test(argv[i + 1] ?? '')) {
      // For trying web view settings on the host only, e.g. WEBKIT_DISABLE_COMPOSITING_MODE=1.
      const [name, ...value] = argv[++i].split('=');
      result.hostEnv[name] = value.join('=');
    } else throw new Error(`unknown option ${argv[i]}`);
  }
  return result;
}

if (!process.env.VORLANE_KEYRING_INNER) {
  const inner = spawnSync(
    path.join(root, 'tools/with-keyring.sh'),
    [process.execPath, fileURLToPath(import.meta.url), ...process.argv.slice(2)],
    { stdio: 'inherit' },
  );
  process.exit(inner.status ?? 1);
}

/** One app's run from its marks: start to the cards' frame, scroll to the next cards' frame. */
async function figures(startedAt, next) {
  const [painted, inDom] = (await next('cards')).map(Number);
  const [scrollToCards, scrollToDom] = (await next('next')).map(Number);
  return {
    startToCards: painted - startedAt,
    startToCardsInDom: inDom - startedAt,
    scrollToCards,
    scrollToDom,
  };
}

async function measureProbed(binary, args, tools, script, env) {
  const app = launchProbed(binary, args, { probe: tools.probe, script, env });
  try {
    return await figures(app.startedAt, app.next);
  } finally {
    await app.stop();
  }
}

async function measureChromium(page, script, env) {
  page.resetMarks();
  const app = launchChromiumApp(`${page.url}/`, WINDOW, script, env);
  try {
    return await figures(app.startedAt, (name) => page.marks.next(name, 120_000));
  } finally {
    await app.stop();
  }
}

function format({ min, median, max }) {
  return `${min.toFixed(0)} / ${median.toFixed(0)} / ${max.toFixed(0)}`;
}

async function main() {
  const opts = options(process.argv.slice(2));
  const host = path.join(opts.build, 'host', 'vorlane-desktop');
  const service = path.join(opts.build, 'devservice', 'vorlane-devservice');
  const tlsDir = path.join(opts.build, 'devservice', 'tls');
  const dist = path.join(opts.build, 'ui', 'dist');
  for (const needed of [
    host,
    service,
    path.join(tlsDir, 'server.pem'),
    path.join(dist, 'index.html'),
  ]) {
    if (!existsSync(needed)) throw new Error(`missing ${needed}: build first`);
  }
  const port = Number(readFileSync(path.join(opts.build, 'dev-port'), 'utf8').trim());
  const work = mkdtempSync(path.join(os.tmpdir(), 'vorlane-bench-market-'));
  const tools = buildProbeTools(work);
  const settings = path.join(work, 'view.js');
  writeFileSync(settings, `const vorlaneBenchView = ${JSON.stringify(VIEWS[opts.view])};\n`);
  const script = pageScript(work, 'view-marks.js', [settings, path.join(here, 'view-mark.js')]);
  console.log(`view: ${opts.view}`);
  let dev;
  let page;
  let xvfb;
  try {
    dev = await startDevServiceWhenFree(service, port, [
      '--data',
      path.join(work, 'data'),
      '--tls',
      tlsDir,
      '--reset',
    ]);
    page = await servePage(dist);
    xvfb = await startXvfb();
    const env = { ...process.env, DISPLAY: xvfb.display, GDK_BACKEND: 'x11' };
    delete env.WAYLAND_DISPLAY;
    const hostEnv = { ...env, ...opts.hostEnv };
    if (Object.keys(opts.hostEnv).length)
      console.log(`host environment adds ${JSON.stringify(opts.hostEnv)}`);
    const bareArgs = [`${page.url}/`, path.join(tlsDir, 'server.pem'), '127.0.0.1'];
    const runs = { host: [], bare: [], chromium: [] };
    // One unmeasured round fills the file caches; then the three alternate so all see the same load.
    for (let round = 0; round <= opts.runs; round++) {
      const h = await measureProbed(host, [], tools, script, hostEnv);
      const b = await measureProbed(tools.bare, bareArgs, tools, script, env);
      const c = await measureChromium(page, script, env);
      if (round === 0) continue;
      runs.host.push(h);
      runs.bare.push(b);
      runs.chromium.push(c);
      console.log(
        `run ${round}: start to first cards host ${h.startToCards.toFixed(0)}, bare ${b.startToCards.toFixed(0)}, ` +
          `chromium ${c.startToCards.toFixed(0)} ms; scroll to next cards host ${h.scrollToCards.toFixed(0)}, ` +
          `bare ${b.scrollToCards.toFixed(0)}, chromium ${c.scrollToCards.toFixed(0)} ms`,
      );
    }
    const table = {};
    for (const [who, list] of Object.entries(runs)) {
      table[who] = Object.fromEntries(
        Object.keys(list[0]).map((key) => [key, stats(list.map((run) => run[key]))]),
      );
    }
    console.log(`over ${opts.runs} alternated runs, min / median / max (ms):`);
    for (const key of ['startToCards', 'startToCardsInDom', 'scrollToCards', 'scrollToDom']) {
      console.log(
        `  ${key.padEnd(18)} host ${format(table.host[key])}   bare WebKitGTK ${format(table.bare[key])}   ` +
          `chromium ${format(table.chromium[key])}`,
      );
    }
    const ratio = (key, other) => (table.host[key].median / table[other][key].median).toFixed(2);
    console.log(
      `ratio host / bare WebKitGTK (medians): start to first cards ${ratio('startToCards', 'bare')} (target <= 1.0), ` +
        `scroll to next cards ${ratio('scrollToCards', 'bare')}`,
    );
    console.log(
      `ratio host / chromium (medians):       start to first cards ${ratio('startToCards', 'chromium')}, ` +
        `scroll to next cards ${ratio('scrollToCards', 'chromium')}`,
    );
  } finally {
    await xvfb?.stop();
    await page?.close();
    await dev?.stop();
    rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`bench: ${error.stack ?? error.message}`);
  process.exitCode = 1;
});
