#!/usr/bin/env node
// End-to-end runner: dev service on the build's port with a fresh data folder, the built page on a free
// port, then every *.spec.mjs in turn against them in Chromium. Stops everything at the end.
//
//   node tests/e2e/run.mjs --build <build dir> [--dist <page folder>] [spec name ...]
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { DEV_PORT, devJson, trustDevCa } from './devService.mjs';
import { serveStatic } from './staticServer.mjs';
import { startDevServiceWhenFree } from '../support/processes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');

function options(argv) {
  const result = { build: path.join(root, 'build'), dist: '', specs: [] };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--build') result.build = path.resolve(argv[++i]);
    else if (argv[i] === '--dist') result.dist = path.resolve(argv[++i]);
    else result.specs.push(argv[i]);
  }
  result.dist ||= path.join(result.build, 'ui', 'dist');
  return result;
}

function runSpec(file, env) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['--test', '--test-reporter=spec', file], {
      stdio: 'inherit',
      env: { ...process.env, ...env },
    });
    child.once('exit', (code) => resolve(code ?? 1));
  });
}

async function main() {
  const opts = options(process.argv.slice(2));
  const binary = path.join(opts.build, 'devservice', 'vorlane-devservice');
  const tlsDir = path.join(opts.build, 'devservice', 'tls');
  for (const needed of [binary, path.join(tlsDir, 'ca.pem'), path.join(opts.dist, 'index.html')]) {
    if (!existsSync(needed))
      throw new Error(`missing ${needed}: build the devservice and the page first`);
  }
  const specs = readdirSync(here)
    .filter((name) => name.endsWith('.spec.mjs'))
    .filter((name) => !opts.specs.length || opts.specs.some((wanted) => name.includes(wanted)))
    .sort();

  trustDevCa(path.join(tlsDir, 'ca.pem'));
  const dataDir = mkdtempSync(path.join(os.tmpdir(), 'vorlane-e2e-'));
  let service;
  let page;
  let failed = 0;
  try {
    service = await startDevServiceWhenFree(binary, DEV_PORT, [
      '--data',
      dataDir,
      '--tls',
      tlsDir,
      '--reset',
    ]);
    await devJson('GET', '/dev/health');
    page = await serveStatic(opts.dist);
    console.log(`e2e: dev service on ${DEV_PORT}, page at ${page.url}`);
    for (const spec of specs) {
      // Each spec starts from the seeded data.
      await devJson('POST', '/dev/reset');
      const code = await runSpec(path.join(here, spec), {
        VORLANE_E2E_PAGE: page.url,
        VORLANE_E2E_CA: path.join(tlsDir, 'ca.pem'),
      });
      if (code !== 0) failed++;
    }
  } finally {
    await page?.close();
    await service?.stop();
    rmSync(dataDir, { recursive: true, force: true });
  }
  if (failed) {
    console.error(`e2e: ${failed} of ${specs.length} spec files failed`);
    if (service) console.error(`e2e: dev service log:\n${service.log().slice(-4000)}`);
    process.exitCode = 1;
  }
}

main().catch((error) => {
  console.error(`e2e: ${error.message}`);
  process.exitCode = 1;
});
