// Debian's Chromium started as an app would be: its own window in the same display as the
// WebKit apps, the page address on its command line (app mode), no debugger attached. The
// marks script runs at document start as an unpacked extension's main-world script and posts
// its marks to the bench's page server.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { CHROMIUM_FLAGS, CHROMIUM_PATH } from '../../tests/support/chromium.mjs';
import { now, stopGroup } from '../probe/probedApp.mjs';

function documentStartExtension(folder, scriptFile) {
  mkdirSync(folder, { recursive: true });
  writeFileSync(path.join(folder, 'marks.js'), readFileSync(scriptFile));
  writeFileSync(
    path.join(folder, 'manifest.json'),
    JSON.stringify({
      manifest_version: 3,
      name: 'vorlane bench marks',
      version: '1.0',
      content_scripts: [
        { matches: ['<all_urls>'], js: ['marks.js'], run_at: 'document_start', world: 'MAIN' },
      ],
    }),
  );
  return folder;
}

/** Starts Chromium on `url` at the host window's size; resolves at once with { startedAt, stop }. */
export function launchChromiumApp(url, { width, height }, scriptFile, env) {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'vorlane-bench-chromium-'));
  const extension = documentStartExtension(path.join(profile, 'marks-extension'), scriptFile);
  const args = [
    ...CHROMIUM_FLAGS.filter((flag) => flag !== '--headless'),
    `--user-data-dir=${profile}`,
    `--disable-extensions-except=${extension}`,
    `--load-extension=${extension}`,
    // Newer Chromium only honours --load-extension with this switch left enabled.
    '--disable-features=DisableLoadExtensionCommandLineSwitch',
    `--window-size=${width},${height}`,
    // The dev service's certificate comes from the build's own authority.
    '--ignore-certificate-errors',
    `--app=${url}`,
  ];
  const startedAt = now();
  const child = spawn(CHROMIUM_PATH, args, { env, stdio: 'ignore', detached: true });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  return {
    startedAt,
    async stop() {
      await stopGroup(child, exited);
      // Helper processes may still be writing the profile for a moment after the browser ends.
      rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
    },
  };
}
