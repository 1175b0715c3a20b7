// What the app holds, read from /proc: every process it runs (the host, its web and network
// processes and their helpers) and the daemons it woke on its session bus, with their PSS, open
// file descriptors and threads.
import { readdirSync, readFileSync } from 'node:fs';
import { childPids } from '../../tests/support/processes.mjs';

function descendants(pid) {
  const all = [];
  for (const child of childPids(pid)) all.push(child, ...descendants(child));
  return all;
}

function nameOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

function parentOf(pid) {
  try {
    // The command name may hold spaces and parentheses; the fields after its last ')' do not.
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return 0;
  }
}

function busAddressOf(pid) {
  try {
    const environ = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
    return environ.find((entry) => entry.startsWith('DBUS_SESSION_BUS_ADDRESS=')) ?? '';
  } catch {
    return '';
  }
}

/**
 * The daemons of our private session bus the app may wake or use: whatever the bus started
 * (activated services such as the accessibility bus) and the keyring on the same bus. The bus
 * itself is left out, as the start-up bench leaves it out.
 */
export function busDaemons() {
  let bus = 0;
  for (let up = process.pid; up > 1 && !bus; up = parentOf(up))
    bus = childPids(up).find((pid) => nameOf(pid) === 'dbus-daemon') ?? 0;
  const ours = `DBUS_SESSION_BUS_ADDRESS=${process.env.DBUS_SESSION_BUS_ADDRESS ?? ''}`;
  const keyrings = readdirSync('/proc')
    .filter((entry) => /^\d+$/.test(entry))
    .map(Number)
    .filter((pid) => nameOf(pid).startsWith('gnome-keyring') && busAddressOf(pid) === ours);
  return { bus, keyrings };
}

function figuresOf(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const status = readFileSync(`/proc/${pid}/status`, 'utf8');
    return {
      pid,
      name: nameOf(pid),
      pssKiB: Number(rollup.match(/^Pss:\s+(\d+)/m)?.[1] ?? 0),
      fds: readdirSync(`/proc/${pid}/fd`).length,
      threads: Number(status.match(/^Threads:\s+(\d+)/m)?.[1] ?? 0),
    };
  } catch {
    return null; // ended between the listing and the read
  }
}

/**
 * One sample: `app` is the host and everything it started, `daemons` the bus's woken services
 * and the keyring; each with totals and the figures of every process.
 */
export function sample(hostPid, daemons) {
  const group = (pids) => {
    const each = pids.map(figuresOf).filter(Boolean);
    return {
      each,
      pssKiB: each.reduce((sum, p) => sum + p.pssKiB, 0),
      fds: each.reduce((sum, p) => sum + p.fds, 0),
      threads: each.reduce((sum, p) => sum + p.threads, 0),
    };
  };
  const app = group([hostPid, ...descendants(hostPid)]);
  const woken = group([
    ...(daemons.bus ? descendants(daemons.bus) : []),
    ...daemons.keyrings.flatMap((pid) => [pid, ...descendants(pid)]),
  ]);
  return {
    app,
    daemons: woken,
    pssKiB: app.pssKiB + woken.pssKiB,
    fds: app.fds + woken.fds,
    threads: app.threads + woken.threads,
  };
}
