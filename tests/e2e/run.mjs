#!/usr/bin/env node
// End-to-end runner: dev service on 43117 with a fresh data folder, the built page on a free
// port, then every *.spec.mjs in turn against them in Chromium. Stops everything at the end.
//
//   node tests/e2e/run.mjs --build <build dir> [--dist <page folder>] [spec name ...]
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { DEV_PORT, devJson, trustDevCa } from './devService.mjs';
import { serveStatic } from './staticServer.mjs';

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

function portAnswers(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ port, host: '127.0.0.1' });
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

/** Waits while another dev service (make run, another suite) holds the port. */
async function waitForFreePort(port, limitMs) {
  const until = Date.now() + limitMs;
  let told = false;
  while (await portAnswers(port)) {
    if (Date.now() > until) throw new Error(`port ${port} stays taken by another process`);
    if (!told) console.log(`e2e: port ${port} is taken; waiting for it to be free`);
    told = true;
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
}

function startDevService(binary, dataDir, tlsDir) {
  const child = spawn(
    binary,
    ['--port', String(DEV_PORT), '--data', dataDir, '--tls', tlsDir, '--reset'],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let log = '';
  const ready = new Promise((resolve, reject) => {
    const onData = (chunk) => {
      log += chunk;
      if (log.includes('listening on')) resolve();
    };
    child.stdout.setEncoding('utf8').on('data', onData);
    child.stderr.setEncoding('utf8').on('data', onData);
    child.once('exit', (code) =>
      reject(new Error(`the dev service exited (${code}) before it was ready:\n${log}`)),
    );
    child.once('error', reject);
  });
  return { child, ready, log: () => log };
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

async function stop(child) {
  if (!child || child.exitCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
  await exited;
  clearTimeout(timer);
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
    await waitForFreePort(DEV_PORT, 600_000);
    service = startDevService(binary, dataDir, tlsDir);
    await Promise.race([
      service.ready,
      new Promise((_, reject) =>
        setTimeout(() => reject(new Error('dev service start timed out')), 30_000),
      ),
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
    await stop(service?.child);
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
