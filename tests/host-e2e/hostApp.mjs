// The automation variant of the host under Xvfb, driven through WebKitWebDriver: start-up,
// the host process behind a session, and the page's own markers (market cards, account).
import { existsSync } from 'node:fs';
import path from 'node:path';
import { childPids, commandOf, isAlive, startXvfb, waitFor } from './processes.mjs';
import { startDriver } from './webdriver.mjs';

export const HOST_BINARY = 'vorlane-desktop-automation';

export function hostBinary(build) {
  const binary = path.join(build, 'host', HOST_BINARY);
  if (!existsSync(binary)) throw new Error(`missing ${binary}: build the host first`);
  return binary;
}

/** Xvfb plus WebKitWebDriver; `env` (HOME, XDG folders, session bus) is what the host inherits. */
export async function startDisplayAndDriver(env = process.env) {
  const xvfb = await startXvfb();
  try {
    const driver = await startDriver({ ...env, DISPLAY: xvfb.display });
    return {
      xvfb,
      driver,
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

/** Resolves once the host process `pid` has ended. */
export function waitForExit(pid, limitMs = 60_000) {
  return waitFor(() => !isAlive(pid), { limitMs, what: `the host (pid ${pid}) to end` });
}

/** The page has started inside the host: the bridge's mark and the shell are there. */
export function waitForShell(session) {
  return session.waitUntil(
    () => Boolean(window.__VORLANE_HOST__) && Boolean(document.querySelector('.app-shell .sidebar-footer')),
    { limitMs: 90_000, what: 'the shell inside the host' },
  );
}

export function cardCount(session) {
  return session.execute(() => document.querySelectorAll('.item-list .market-card').length);
}
