// Starting WebKitGTK apps (the host, the bare window) with the bench probe preloaded, and reading
// the marks their pages report. Shared by the market and forwarding benches.
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const benchRoot = path.resolve(here, '..');

// Wall-clock milliseconds with sub-millisecond resolution, comparable to a page's timeOrigin.
export const now = () => performance.timeOrigin + performance.now();

function compile(args) {
  const flags = spawnSync('pkg-config', ['--cflags', '--libs', 'gtk4', 'webkitgtk-6.0'], {
    encoding: 'utf8',
  });
  if (flags.status !== 0) throw new Error(`pkg-config: ${flags.stderr}`);
  const cc = spawnSync('cc', ['-O2', ...args, ...flags.stdout.trim().split(/\s+/), '-ldl'], {
    encoding: 'utf8',
  });
  if (cc.status !== 0) throw new Error(`cc ${args.join(' ')}:\n${cc.stderr}`);
}

/** Builds the probe library and the bare window into `work`; returns their paths. */
export function buildProbeTools(work) {
  const probe = path.join(work, 'probe.so');
  const bare = path.join(work, 'bare-window');
  compile(['-shared', '-fPIC', '-o', probe, path.join(here, 'probe.c')]);
  compile(['-o', bare, path.join(benchRoot, 'host-startup', 'bare-window.c')]);
  return { probe, bare };
}

/** The page script for the probe: the shared marks followed by `files`, written into `work`. */
export function pageScript(work, name, files) {
  const file = path.join(work, name);
  const parts = [path.join(here, 'marks.js'), ...files].map((f) => readFileSync(f, 'utf8'));
  writeFileSync(file, parts.join('\n'));
  return file;
}

/** Lines of marks as they come; `next(name)` takes the next line starting with `name`. */
export class MarkQueue {
  constructor() {
    this.lines = [];
    this.waiting = [];
    this.failure = null;
  }

  push(line) {
    this.lines.push(line);
    this.deliver();
  }

  fail(error) {
    this.failure = error;
    for (const w of this.waiting.splice(0)) w.reject(error);
  }

  deliver() {
    for (let i = 0; i < this.waiting.length; i++) {
      const index = this.lines.findIndex((line) => line.split(' ')[0] === this.waiting[i].name);
      if (index < 0) continue;
      const [line] = this.lines.splice(index, 1);
      this.waiting.splice(i--, 1)[0].resolve(line.split(' ').slice(1));
    }
  }

  /** Resolves with the words after `name` of the next line that starts with it. */
  next(name, limitMs = 120_000, describe = () => '') {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(
        () => reject(new Error(`no "${name}" mark within ${limitMs} ms\n${describe()}`)),
        limitMs,
      );
      const settle = (f) => (value) => {
        clearTimeout(timer);
        f(value);
      };
      this.waiting.push({ name, resolve: settle(resolve), reject: settle(reject) });
      this.deliver();
      if (this.failure) this.fail(this.failure);
    });
  }
}

/**
 * Starts `binary` with the probe and `script`; resolves at once with
 * { startedAt, pid, next(name, limitMs), run(js), stop() }. `next` resolves with the words after
 * `name` of the next line that starts with it; `run` has the page run one line of script.
 */
export function launchProbed(binary, args, { probe, script, env }) {
  const startedAt = now();
  const child = spawn(binary, args, {
    env: {
      ...env,
      LD_PRELOAD: probe,
      VORLANE_BENCH_SCRIPT: script,
      VORLANE_BENCH_FD: '3',
      VORLANE_BENCH_CONTROL_FD: '4',
    },
    stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
    detached: true,
  });
  let log = '';
  child.stderr.setEncoding('utf8').on('data', (chunk) => {
    log = (log + chunk).slice(-20_000);
  });
  const marks = new MarkQueue();
  let partial = '';
  child.stdio[3].setEncoding('utf8').on('data', (chunk) => {
    partial += chunk;
    const parts = partial.split('\n');
    partial = parts.pop();
    for (const line of parts) marks.push(line);
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  exited.then(() => marks.fail(new Error(`${binary} ended:\n${log}`)));
  return {
    startedAt,
    pid: child.pid,
    next: (name, limitMs) => marks.next(name, limitMs, () => log),
    run(js) {
      child.stdio[4].write(js.replace(/\n/g, ' ') + '\n');
    },
    async stop() {
      await stopGroup(child, exited);
    },
  };
}

/** SIGTERM to the child's process group, SIGKILL after 10 s; resolves once it has ended. */
export async function stopGroup(child, exited) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const signal = (name) => {
    try {
      process.kill(-child.pid, name);
    } catch {
      // already gone
    }
  };
  signal('SIGTERM');
  const timer = setTimeout(() => signal('SIGKILL'), 10_000);
  await exited;
  clearTimeout(timer);
}
