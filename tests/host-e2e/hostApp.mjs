// The automation variant of the host under Xvfb, driven through WebKitWebDriver: start-up,
// the host process behind a session, and the page's own markers (market cards, account).
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { childPids, commandOf, isAlive, startXvfb, waitFor } from '../support/processes.mjs';
import { startDriver } from './webdriver.mjs';

export const HOST_BINARY = 'vorlane-desktop-automation';
export const WINDOW_TITLE = 'Vorlane · 沃岚';

export function hostBinary(build) {
  const binary = path.join(build, 'host', HOST_BINARY);
  if (!existsSync(binary)) throw new Error(`missing ${binary}: build the host first`);
  return binary;
}

/** Xvfb plus WebKitWebDriver; `env` (HOME, XDG folders, session bus) is what the host inherits. */
export async function startDisplayAndDriver(env = process.env) {
  const xvfb = await startXvfb();
  try {
    const hostEnv = { ...env, DISPLAY: xvfb.display, GDK_BACKEND: 'x11' };
    delete hostEnv.WAYLAND_DISPLAY;
    const driver = await startDriver(hostEnv);
    return {
      xvfb,
      driver,
      display: xvfb.display,
      async stop() {
        await driver.stop();
        await xvfb.stop();
      },
    };
  } catch (error) {
    await xvfb.stop();
    throw error;
  }
}

/** Starts the host through `driver`; resolves with the session and the host's process id. */
export async function launchHost(driver, binary) {
  const before = new Set(childPids(driver.child.pid));
  const session = await driver.newSession(binary);
  const pid = childPids(driver.child.pid).find(
    (candidate) => !before.has(candidate) && path.basename(commandOf(candidate)) === HOST_BINARY,
  );
  return { session, pid };
}

/** The window-closing helper built next to this suite. */
export function x11CloseTool(build) {
  const tool =
    process.env.VORLANE_X11_CLOSE || path.join(build, 'tests', 'host-e2e', 'vorlane-x11-close');
  if (!existsSync(tool)) throw new Error(`missing ${tool}: build the vorlane-x11-close target`);
  return tool;
}

/** Asks the shown window titled WINDOW_TITLE on `display` to close, as its close button would. */
export function requestWindowClose(tool, display) {
  return waitFor(
    () =>
      new Promise((resolve) => {
        execFile(tool, [WINDOW_TITLE], { env: { ...process.env, DISPLAY: display } }, (error) =>
          resolve(!error),
        );
      }),
    { limitMs: 30_000, intervalMs: 250, what: `a window titled "${WINDOW_TITLE}" to close` },
  );
}

/** Resolves once the host process `pid` has ended. */
export function waitForExit(pid, limitMs = 60_000) {
  return waitFor(() => !isAlive(pid), { limitMs, what: `the host (pid ${pid}) to end` });
}

/** The page has started inside the host: the bridge's mark and the shell are there. */
export function waitForShell(session) {
  return session.waitUntil(
    () =>
      Boolean(window.__VORLANE_HOST__) &&
      Boolean(document.querySelector('.app-shell .sidebar-footer')),
    { limitMs: 90_000, what: 'the shell inside the host' },
  );
}
