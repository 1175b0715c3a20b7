// Child processes and polling shared by the end-to-end suites and the benchmarks.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import net from 'node:net';

/** Polls `check` until it resolves truthy; rejects after `limitMs` naming `what`. */
export async function waitFor(
  check,
  { limitMs = 60_000, intervalMs = 100, what = 'a condition' } = {},
) {
  const until = Date.now() + limitMs;
  let last;
  for (;;) {
    last = await check();
    if (last) return last;
    if (Date.now() > until) throw new Error(`timed out after ${limitMs} ms waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
}

/** A port that was free a moment ago (for tools that cannot report the one they chose). */
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** SIGTERM, then SIGKILL after `graceMs`; resolves once the child is gone. */
export async function stopChild(child, graceMs = 5000) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), graceMs);
  await exited;
  clearTimeout(timer);
}

/** Direct children of `pid` (from /proc), for finding the host the driver started. */
export function childPids(pid) {
  const found = [];
  let tasks = [];
  try {
    tasks = readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/);
  } catch {
    return found;
  }
  for (const task of tasks) if (task) found.push(Number(task));
  return found;
}

export function commandOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
  } catch {
    return '';
  }
}

export function isAlive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    // A zombie has ended; only its parent has not collected it yet.
    return !/^\d+ \(.*\) Z /.test(stat);
  } catch {
    return false;
  }
}

/** A fresh Xvfb on a display number it picks itself; resolves with { display, stop }. */
export async function startXvfb(screen = '1920x1080x24') {
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let log = '';
  child.stderr.setEncoding('utf8').on('data', (chunk) => (log += chunk));
  const number = await new Promise((resolve, reject) => {
    let text = '';
    child.stdio[3].setEncoding('utf8').on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    child.once('exit', (code) => reject(new Error(`Xvfb exited (${code}):\n${log}`)));
    child.once('error', reject);
  });
  return { display: `:${number}`, child, stop: () => stopChild(child) };
}

/** Starts the dev service; `ready` resolves when it prints its listening line. */
export function startDevService(binary, args) {
  const child = spawn(binary, args, { stdio: ['ignore', 'pipe', 'pipe'] });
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
  ready.catch(() => {});
  return { child, ready, log: () => log, stop: () => stopChild(child) };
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

/**
 * Starts the dev service on the build's `port`. A port held by another process (a running app of
 * the same build, another test run) is refused at once with a clear error rather than waited
 * for; a port that is only being released is tried again for a few seconds.
 */
export async function startDevServiceWhenFree(binary, port, args, limitMs = 5_000) {
  const until = Date.now() + limitMs;
  for (;;) {
    if (await portAnswers(port)) {
      throw new Error(
        `port ${port} is taken by another process (a running app or another test run of this build); stop it, or build with another -DVORLANE_DEV_PORT`,
      );
    }
    const service = startDevService(binary, ['--port', String(port), ...args]);
    try {
      await within(service.ready, 60_000, 'the dev service');
      return service;
    } catch (error) {
      await service.stop();
      if (!/cannot listen/.test(service.log())) throw error;
    }
    if (Date.now() > until) throw new Error(`port ${port} stayed taken for ${limitMs} ms`);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

/** Resolves with `promise`, or rejects after `limitMs` naming `what`. */
export function within(promise, limitMs, what) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(
        () => reject(new Error(`timed out after ${limitMs} ms waiting for ${what}`)),
        limitMs,
      );
    }),
  ]).finally(() => clearTimeout(timer));
}
