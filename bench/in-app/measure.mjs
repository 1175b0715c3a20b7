#!/usr/bin/env node
// Spans inside a running app, signed in: pressing "place order" to the payment QR code on screen,
// and entering the orders view from the profile to its first order cards. The host as it ships
// and a bare WebKitGTK window fetching the service itself (both driven through the bench probe's
// script channel, no WebDriver) against the same built page in Debian's Chromium (through
// Playwright), all in one Xvfb display, signed in as one member, alternated round by round and
// timed by the same functions in the page.
//
//   node bench/in-app/measure.mjs [--build DIR] [--runs N]
//
// Runs itself inside tools/with-keyring.sh and starts its own dev service on the build's port
// (fresh seeded data); nothing else may hold that port.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { devJson, trustDevCa } from '../../tests/e2e/devService.mjs';
import { CHROMIUM_FLAGS, CHROMIUM_PATH } from '../../tests/support/chromium.mjs';
import { startDevServiceWhenFree, startXvfb, waitFor } from '../../tests/support/processes.mjs';
import { buildProbeTools, launchProbed, pageScript } from '../probe/probedApp.mjs';
import { servePage } from '../market-first-page/pageServer.mjs';
import { stats } from '../probe/stats.mjs';
import * as steps from './pageSteps.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const WINDOW = { width: 1360, height: 860 };

function options(argv) {
  const result = { build: path.join(root, 'build'), runs: 7 };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--build') result.build = path.resolve(argv[++i]);
    else if (argv[i] === '--runs') result.runs = Math.max(1, Number(argv[++i]));
    else throw new Error(`unknown option ${argv[i]}`);
  }
  return result;
}

const opts = options(process.argv.slice(2));
if (!process.env.VORLANE_KEYRING_INNER) {
  const port = readFileSync(path.join(opts.build, 'dev-port'), 'utf8').trim();
  const inner = spawnSync(
    path.join(root, 'tools/with-keyring.sh'),
    [process.execPath, fileURLToPath(import.meta.url), ...process.argv.slice(2)],
    {
      stdio: 'inherit',
      env: { ...process.env, VORLANE_BUILD: opts.build, VORLANE_DEV_PORT: port },
    },
  );
  process.exit(inner.status ?? 1);
}

/**
 * The same few operations over either driver: `run(fn, arg)` runs a page step, `settled(fn, arg)`
 * waits in one call for the promise it returns (no polling while a span runs).
 */
function probedDriver(app, name) {
  let calls = 0;
  // Each call runs as one line of script and answers through the probe's message handler.
  const call = async (fn, arg, limitMs) => {
    const id = `result${++calls}`;
    app.run(
      `Promise.resolve().then(() => (${fn})(${JSON.stringify(arg ?? null)})).catch(() => null)` +
        `.then((value) => window.webkit.messageHandlers.vorlaneBench.postMessage(` +
        `'${id} ' + JSON.stringify(value ?? null)));`,
    );
    try {
      return JSON.parse((await app.next(id, limitMs)).join(' '));
    } catch {
      return null;
    }
  };
  return {
    name,
    run: (fn, arg) => call(fn, arg, 5_000),
    settled: (fn, arg) => call(fn, arg, 60_000),
  };
}

function chromiumDriver(page) {
  return {
    name: 'chromium',
    run: (fn, arg) => page.evaluate(fn, arg),
    settled: (fn, arg) => page.evaluate(fn, arg),
  };
}

async function until(app, fn, arg, what, limitMs = 30_000) {
  return waitFor(async () => (await app.run(fn, arg)) || null, { limitMs, intervalMs: 50, what });
}

async function signIn(app, phone) {
  await app.run(steps.goTo, '#/profile');
  await until(app, steps.present, 'form.login-panel input[name="phone"]', 'the sign-in panel');
  await app.run(steps.fill, ['form.login-panel input[name="phone"]', phone]);
  await until(app, steps.click, 'form.login-panel .login-send-button', 'the send button');
  await until(app, steps.contains, ['.login-hint', phone], 'the code-sent hint');
  const { code } = await devJson('GET', `/dev/sms/latest?phone=${phone}`);
  await app.run(steps.fill, ['form.login-panel input[name="code"]', code]);
  await until(app, steps.click, 'form.login-panel .login-submit', 'the sign-in button');
  await until(app, steps.present, '.profile-orders .block-link', 'the signed-in profile');
}

/** A timed span from a page at rest: starts it in the page, then waits for its figure. */
async function span(app, trigger, target, what) {
  await app.settled(steps.settle);
  await until(app, steps.timeClick, [trigger, target], `${what}: its trigger`);
  const figure = await app.settled(steps.spanResult);
  if (!figure) throw new Error(`${what}: no figure`);
  return figure;
}

/** Buy now on the product handed over, then "place order" to the QR code; pays later. */
async function placeOrderToQr(app, productId) {
  await app.run(steps.goTo, '#/profile');
  await until(app, steps.present, '.profile-orders', 'the profile');
  await app.run((id) => sessionStorage.setItem('vorlane.mall.productId', id), productId);
  await app.run(steps.goTo, '#/mall');
  await until(
    app,
    steps.present,
    `.mall-detail[data-product-id="${productId}"] .brand-button:not(:disabled)`,
    'the product to buy',
  );
  await until(app, steps.click, '.mall-detail .brand-button', 'buy now');
  await until(app, steps.present, '.checkout-dialog .checkout-total', 'the checkout preview');
  await until(app, steps.present, '.checkout-dialog .checkout-place:not(:disabled)', 'place order');
  const figure = await span(
    app,
    '.checkout-dialog .checkout-place',
    '.checkout-dialog img.checkout-qr',
    'the payment QR code',
  );
  await until(app, steps.click, '.checkout-dialog .checkout-plain', 'pay later');
  await until(app, (s) => !document.querySelector(s), '.checkout-dialog', 'the dialog to close');
  return figure;
}

/** From the settled profile into the orders view, to its first order cards. */
async function ordersEntry(app) {
  await app.run(steps.goTo, '#/profile');
  await until(app, steps.present, '.profile-orders .block-link', 'the profile');
  return span(app, '.profile-orders .block-link', '.orders-view .order-card', 'the order cards');
}

/** A product in stock for every order the bench places. */
async function productInStock(needed) {
  const reply = await devJson('GET', '/v1/items/items_list?page=1&page_size=40');
  const found = (reply.data?.items_list ?? []).find((item) => item.items_storage >= needed);
  if (!found) throw new Error('no product with enough stock in the first page of the mall');
  return String(found.items_id);
}

function format({ min, median, max }) {
  return `${min.toFixed(1)} / ${median.toFixed(1)} / ${max.toFixed(1)}`;
}

async function main() {
  const require = createRequire(path.join(root, 'ui/package.json'));
  const { chromium } = require('playwright-core');
  const dist = path.join(opts.build, 'ui', 'dist');
  let service;
  let xvfb;
  let page;
  let context;
  let probed;
  let bareApp;
  const profile = mkdtempSync(path.join(os.tmpdir(), 'vorlane-bench-in-app-'));
  const work = mkdtempSync(path.join(os.tmpdir(), 'vorlane-bench-in-app-probe-'));
  const tlsDir = path.join(opts.build, 'devservice', 'tls');
  try {
    trustDevCa(path.join(tlsDir, 'ca.pem'));
    const port = Number(readFileSync(path.join(opts.build, 'dev-port'), 'utf8').trim());
    // Three apps sign in as one member in a row: no pause between codes.
    service = await startDevServiceWhenFree(
      path.join(opts.build, 'devservice', 'vorlane-devservice'),
      port,
      ['--data', path.join(work, 'data'), '--tls', tlsDir, '--reset', '--sms-interval', '0'],
    );
    xvfb = await startXvfb();
    page = await servePage(dist);
    const tools = buildProbeTools(work);
    const hostEnv = { ...process.env, DISPLAY: xvfb.display, GDK_BACKEND: 'x11' };
    delete hostEnv.WAYLAND_DISPLAY;
    probed = launchProbed(path.join(opts.build, 'host', 'vorlane-desktop'), [], {
      probe: tools.probe,
      script: pageScript(work, 'in-app.js', []),
      env: hostEnv,
    });
    const host = probedDriver(probed, 'host');
    await until(host, steps.present, '.app-shell .sidebar-footer', 'the host shell', 90_000);
    // The same engine without the host: the page from the loopback server, fetching the service
    // itself (its certificate trusted for 127.0.0.1, as the host trusts it).
    bareApp = launchProbed(
      tools.bare,
      [`${page.url}/`, path.join(tlsDir, 'server.pem'), '127.0.0.1'],
      { probe: tools.probe, script: pageScript(work, 'in-app-bare.js', []), env: hostEnv },
    );
    const bare = probedDriver(bareApp, 'bare');
    await until(bare, steps.present, '.app-shell .sidebar-footer', 'the bare shell', 90_000);
    context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM_PATH,
      headless: false,
      args: CHROMIUM_FLAGS.filter((flag) => flag !== '--headless'),
      env: { ...process.env, DISPLAY: xvfb.display },
      ignoreHTTPSErrors: true,
      viewport: WINDOW,
      locale: 'zh-CN',
    });
    const tab = await context.newPage();
    await tab.goto(`${page.url}/#/`);
    const browser = chromiumDriver(tab);
    // One member in all three, so each lists the same orders.
    for (const app of [host, bare, browser]) await signIn(app, '13800000001');
    const productId = await productInStock(3 * (opts.runs + 1));
    console.log(`product ${productId}; ${opts.runs} alternated rounds after one unmeasured round`);

    const runs = {
      host: { qr: [], orders: [] },
      bare: { qr: [], orders: [] },
      chromium: { qr: [], orders: [] },
    };
    for (let round = 0; round <= opts.runs; round++) {
      const line = [];
      for (const app of [host, bare, browser]) {
        const qr = await placeOrderToQr(app, productId);
        const orders = await ordersEntry(app);
        if (round === 0) continue;
        runs[app.name].qr.push(qr);
        runs[app.name].orders.push(orders);
        line.push(
          `${app.name} place to QR ${qr.painted.toFixed(1)}, orders ${orders.painted.toFixed(1)} ms`,
        );
      }
      if (round > 0) console.log(`run ${round}: ${line.join('; ')}`);
    }
    const table = (who, key, field) => stats(runs[who][key].map((figure) => figure[field]));
    console.log(`over ${opts.runs} alternated runs, min / median / max (ms):`);
    for (const [key, label] of [
      ['qr', 'place order to QR'],
      ['orders', 'orders entry to cards'],
    ]) {
      for (const field of ['painted', 'inDom']) {
        console.log(
          `  ${`${label} (${field === 'painted' ? 'frame' : 'DOM'})`.padEnd(32)} host ${format(
            table('host', key, field),
          )}   bare WebKitGTK ${format(table('bare', key, field))}   chromium ${format(
            table('chromium', key, field),
          )}`,
        );
      }
      const ratio = (other) =>
        (table('host', key, 'painted').median / table(other, key, 'painted').median).toFixed(2);
      console.log(
        `  ratio host / bare WebKitGTK, ${label}: ${ratio('bare')}; host / chromium ${ratio(
          'chromium',
        )} (target <= 1.0)`,
      );
    }
  } finally {
    await context?.close();
    await page?.close();
    await probed?.stop();
    await bareApp?.stop();
    await xvfb?.stop();
    await service?.stop();
    rmSync(profile, { recursive: true, force: true });
    rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`bench: ${error.stack ?? error.message}`);
  process.exitCode = 1;
});
