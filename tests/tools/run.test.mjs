// tools/run.sh with the real dev service and a stand-in app: the service it starts ends
// with the app and on Ctrl+C, and a display that does not answer falls back to Xvfb.
// Usage: node run.test.mjs --service <vorlane-devservice> --tls <folder>   (under with-xvfb.sh)
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const { values } = parseArgs({ options: { service: { type: 'string' }, tls: { type: 'string' } } });
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

function answers(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.on('connect', () => socket.destroy() || resolve(true));
    socket.on('error', () => resolve(false));
  });
}

// Processes whose command line names the folder: the stand-in app and the service.
function survivors(folder) {
  const out = execFileSync('ps', ['-eo', 'pid=,args='], { encoding: 'utf8' });
  return out.split('\n').filter((line) => line.includes(folder) && !line.includes('run.test.mjs'));
}

// A build folder with the real service and an app that notes its display, then
// waits (or ends at once when asked to).
async function makeBuild() {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'vorlane-run-test-'));
  mkdirSync(path.join(folder, 'devservice'));
  mkdirSync(path.join(folder, 'host'));
  symlinkSync(path.resolve(values.service), path.join(folder, 'devservice/vorlane-devservice'));
  symlinkSync(path.resolve(values.tls), path.join(folder, 'devservice/tls'));
  writeFileSync(path.join(folder, 'dev-port'), String(await freePort()));
  const app = path.join(folder, 'host/vorlane-desktop');
  writeFileSync(
    app,
    `#!/bin/sh\necho "\${DISPLAY:-none}" > "${folder}/display.tmp" && mv "${folder}/display.tmp" "${folder}/display"\n` +
      `[ "\${STAND_IN_APP:-}" = exit ] && exit 0\nwhile :; do sleep 0.2; done\n`,
    { mode: 0o755 },
  );
  return folder;
}

// Runs `make run`'s script in a process group of its own, as a terminal runs it.
function run(folder, env) {
  const child = spawn('sh', [path.join(root, 'tools/run.sh'), folder], {
    env: { ...process.env, HOME: folder, ...env },
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const ended = new Promise((resolve) =>
    child.on('exit', (code, signal) => resolve({ code, signal })),
  );
  return { child, ended, output: () => output };
}

async function until(what, test, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await test()) return;
    await sleep(100);
  }
  throw new Error(`timed out: ${what}`);
}

const cases = [
  {
    name: 'a stale DISPLAY falls back to Xvfb, and the service ends with the app',
    env: { DISPLAY: ':987', WAYLAND_DISPLAY: '', STAND_IN_APP: 'exit' },
    async check(folder, started) {
      const { code } = await started.ended;
      assert.equal(code, 0, started.output());
      const display = readFileSync(path.join(folder, 'display'), 'utf8').trim();
      assert.notEqual(display, ':987');
      assert.match(display, /^:\d+$/);
      assert.match(started.output(), /:987 does not answer/);
      assert.match(started.output(), new RegExp(`virtual display ${display}`));
    },
  },
  {
    name: 'Ctrl+C ends the headless app, its display and the service',
    env: { DISPLAY: '', WAYLAND_DISPLAY: '' },
    async check(folder, started) {
      await until('the app started', () => existsSync(path.join(folder, 'display')), 60000);
      process.kill(-started.child.pid, 'SIGINT');
      const { code } = await started.ended;
      assert.equal(code, 130, started.output());
      assert.match(started.output(), /Ctrl\+C/);
    },
  },
  {
    name: 'Ctrl+C ends an app on a display that answers, and the service',
    env: { WAYLAND_DISPLAY: '' },
    async check(folder, started) {
      await until('the app started', () => existsSync(path.join(folder, 'display')), 60000);
      assert.equal(readFileSync(path.join(folder, 'display'), 'utf8').trim(), process.env.DISPLAY);
      process.kill(-started.child.pid, 'SIGINT');
      const { code } = await started.ended;
      assert.equal(code, 130, started.output());
    },
  },
];

assert.ok(process.env.DISPLAY, 'run this under tools/with-xvfb.sh');
let failed = 0;
for (const c of cases) {
  const folder = await makeBuild();
  const port = Number(readFileSync(path.join(folder, 'dev-port'), 'utf8'));
  try {
    const started = run(folder, c.env);
    await c.check(folder, started);
    assert.equal(await answers(port), false, 'the dev service still listens');
    assert.deepEqual(survivors(folder), []);
    console.log(`ok - ${c.name}`);
  } catch (error) {
    failed += 1;
    console.log(`not ok - ${c.name}\n${error.stack ?? error}`);
    for (const line of survivors(folder))
      process.kill(Number(line.trim().split(/\s+/)[0]), 'SIGKILL');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
process.exit(failed === 0 ? 0 : 1);
