// Debian's Chromium started as an app would be: the page address on its command line, so it
// loads the page by itself; playwright-core attaches afterwards over the DevTools protocol only
// to read the page's own timings.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { stopChild, within } from '../../tests/support/processes.mjs';
import { CHROMIUM_FLAGS, CHROMIUM_PATH } from '../../tests/support/chromium.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.resolve(here, '../../ui/package.json'));
const { chromium } = require('playwright-core');

/** An unpacked extension that runs `source` in the page's own world before its scripts. */
function documentStartExtension(folder, source) {
  mkdirSync(folder, { recursive: true });
  writeFileSync(path.join(folder, 'probe.js'), source);
  writeFileSync(
    path.join(folder, 'manifest.json'),
    JSON.stringify({
      manifest_version: 3,
      name: 'vorlane bench probe',
      version: '1.0',
      content_scripts: [
        { matches: ['<all_urls>'], js: ['probe.js'], run_at: 'document_start', world: 'MAIN' },
      ],
    }),
  );
  return folder;
}

/**
 * Spawns Chromium on `url` with the host window's size and `startScript` (script text) run at
 * document start; resolves with { page, startedAt, close }.
 */
export async function launchChromiumApp(url, { width, height }, now, startScript) {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'vorlane-bench-chromium-'));
  const extension = documentStartExtension(path.join(profile, 'probe-extension'), startScript);
  const args = [
    ...CHROMIUM_FLAGS,
    `--user-data-dir=${profile}`,
    `--disable-extensions-except=${extension}`,
    `--load-extension=${extension}`,
    // Newer Chromium only honours --load-extension with this switch left enabled.
    '--disable-features=DisableLoadExtensionCommandLineSwitch',
    `--window-size=${width},${height}`,
    '--remote-debugging-port=0',
    // The dev service's certificate comes from the build's own authority.
    '--ignore-certificate-errors',
    url,
  ];
  const startedAt = now();
  const child = spawn(CHROMIUM_PATH, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  const endpoint = await within(
    new Promise((resolve, reject) => {
      child.stderr.setEncoding('utf8').on('data', (chunk) => {
        log += chunk;
        const found = /DevTools listening on (ws:\/\/\S+)/.exec(log);
        if (found) resolve(found[1]);
      });
      child.once('exit', (code) => reject(new Error(`chromium exited (${code}):\n${log}`)));
    }),
    60_000,
    'chromium to open its DevTools endpoint',
  );
  const browser = await chromium.connectOverCDP(endpoint);
  const context = browser.contexts()[0];
  let page = context.pages().find((candidate) => candidate.url().startsWith(url));
  if (!page) {
    page = await context.waitForEvent('page', {
      predicate: (candidate) => candidate.url().startsWith(url),
      timeout: 60_000,
    });
  }
  return {
    page,
    startedAt,
    async close() {
      // A clean shutdown through the protocol, so no helper process outlives the browser.
      const exited = new Promise((resolve) => child.once('exit', resolve));
      try {
        const cdp = await browser.newBrowserCDPSession();
        await cdp.send('Browser.close');
        await within(exited, 30_000, 'chromium to end');
      } catch {
        await stopChild(child);
      }
      // Helper processes may still be writing the profile for a moment after the browser ends.
      rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
    },
  };
}
