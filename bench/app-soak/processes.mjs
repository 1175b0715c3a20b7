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
 * The daemons on our private session bus that the app woke or uses: every process whose
 * session bus is ours and that is neither this bench, what it started itself (the dev service,
 * the display, the driver and the host, counted apart), nor the bus. They are the keyring and
 * whatever the bus activated for the app (the accessibility bus and its registry), which leave
 * their parent and so are not found by descent.
 */
export function busDaemons() {
  const ours = `DBUS_SESSION_BUS_ADDRESS=${process.env.DBUS_SESSION_BUS_ADDRESS ?? ''}`;
  const skip = new Set([process.pid, ...descendants(process.pid)]);
  for (let up = parentOf(process.pid); up > 1; up = parentOf(up)) {
    skip.add(up);
    for (const pid of childPids(up)) if (nameOf(pid) === 'dbus-daemon') skip.add(pid);
  }
  return readdirSync('/proc')
    .filter((entry) => /^\d+$/.test(entry))
    .map(Number)
    .filter((pid) => !skip.has(pid) && busAddressOf(pid) === ours);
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
export function sample(hostPid) {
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
  const woken = group(busDaemons());
  return {
    app,
    daemons: woken,
    pssKiB: app.pssKiB + woken.pssKiB,
    fds: app.fds + woken.fds,
    threads: app.threads + woken.threads,
  };
}
