// The page's web process killed under the real host window: the host loads the page again, signed
// in and with the publish draft kept; at the third death within a minute it stops and asks, in
// the page's language, with the log's path; "try again" brings the page back, "quit" ends the app.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe } from 'node:test';
import { waitForExit } from './hostApp.mjs';
import { build, hostSuite, signInBySms } from './hostSuite.mjs';
import { childPids, commandOf, isAlive, waitFor } from '../support/processes.mjs';

const PHONE = '13800000002';
const DRAFT_TITLE = `旧书架 ${Date.now() % 100000}`;

// The host's state folder (its log) and its dialogs' record, private to this suite; the host
// inherits them through the driver.
const stateHome = mkdtempSync(path.join(os.tmpdir(), 'vorlane-host-recovery-state-'));
const dialogRecord = path.join(stateHome, 'dialogs.jsonl');
process.env.XDG_STATE_HOME = stateHome;
process.env.VORLANE_TEST_SCRIPT_DIALOGS = dialogRecord;
const logFile = path.join(stateHome, 'com.vorlane.desktop', 'vorlane.log');

function keyTool() {
  const tool =
    process.env.VORLANE_X11_KEY || path.join(build, 'tests', 'host-e2e', 'vorlane-x11-key');
  if (!existsSync(tool)) throw new Error(`missing ${tool}: build the vorlane-x11-key target`);
  return tool;
}

/** Presses `key` in the host's own window titled `title`, as a keyboard does. */
function pressKey(display, title, key) {
  return waitFor(
    () =>
      new Promise((resolve) => {
        execFile(keyTool(), [title, key], { env: { ...process.env, DISPLAY: display } }, (error) =>
          resolve(!error),
        );
      }),
    { limitMs: 30_000, intervalMs: 250, what: `a window titled "${title}" for the key ${key}` },
  );
}

/** The live web processes under the host (WebKit may start them through a sandbox helper). */
function webProcesses(hostPid) {
  const found = [];
  const walk = (pid) => {
    for (const child of childPids(pid)) {
      if (path.basename(commandOf(child)) === 'WebKitWebProcess' && isAlive(child))
        found.push(child);
      walk(child);
    }
  };
  walk(hostPid);
  return found;
}

function logLines() {
  return existsSync(logFile) ? readFileSync(logFile, 'utf8').split('\n').filter(Boolean) : [];
}

/** Waits for `count` log lines (in all) that include `text`. */
function waitForLogLines(text, count, what) {
  return waitFor(() => logLines().filter((line) => line.includes(text)).length >= count, {
    limitMs: 30_000,
    what,
  });
}

function dialogsShown() {
  return existsSync(dialogRecord)
    ? readFileSync(dialogRecord, 'utf8')
        .split('\n')
        .filter(Boolean)
        .map((line) => JSON.parse(line))
    : [];
}

describe('the page process dying under the host window', { concurrency: false }, () => {
  const suite = hostSuite('recovery');
  const { step } = suite;
  let member = '';
  let deaths = 0;

  before(() => suite.start());
  after(async () => {
    await suite.stop();
    rmSync(stateHome, { recursive: true, force: true });
  });

  async function openPublishDialog(session) {
    await session.click(await session.find('.publish-button'));
    await session.waitUntil(() => document.querySelector('.publish-dialog input[name="title"]'), {
      what: 'the publish dialog',
    });
  }

  /** Kills the page's web process as `kill -9` does; resolves once it has gone. */
  async function killWebProcess() {
    const { pid } = suite.host;
    const [web] = await waitFor(() => webProcesses(pid).length && webProcesses(pid), {
      what: 'the web process under the host',
    });
    process.kill(web, 'SIGKILL');
    await waitFor(() => !isAlive(web), { what: `the web process ${web} to end` });
    deaths += 1;
    return web;
  }

  /** The page is back from its start: the shell, the market, and the member still signed in. */
  function waitForPageBack(session) {
    return session.waitUntil(
      (name) =>
        Boolean(window.__VORLANE_HOST__) &&
        location.hash.replace(/^#\/?/, '') === '' &&
        document.querySelector('.sidebar-footer .account-name')?.textContent.trim() === name,
      { args: [member], limitMs: 90_000, what: 'the page back at its start, signed in' },
    );
  }

  step('signs in and leaves a publish draft', async () => {
    const { session } = await suite.launch();
    member = await signInBySms(session, PHONE);
    await session.execute(() => {
      location.hash = '#/';
    });
    await openPublishDialog(session);
    await session.type(await session.find('.publish-dialog input[name="title"]'), DRAFT_TITLE);
    await session.click(await session.find('.publish-dialog .dialog-header .icon-button'));
    await session.waitUntil(() => !document.querySelector('.publish-dialog'), {
      what: 'the dialog to close',
    });
    const stored = await session.execute(() =>
      localStorage.getItem('vorlane.desktop.publishDraft'),
    );
    assert.ok(stored?.includes(DRAFT_TITLE), 'the draft is stored');
  });

  step('loads the page again after its process is killed, signed in, draft kept', async () => {
    const { session, pid } = suite.host;
    const killed = await killWebProcess();
    await waitForPageBack(session);
    const [now] = webProcesses(pid);
    assert.ok(now && now !== killed, 'a new web process runs the page');
    await openPublishDialog(session);
    await session.waitUntil(
      (title) => document.querySelector('.publish-dialog input[name="title"]')?.value === title,
      { args: [DRAFT_TITLE], what: 'the draft back in the dialog' },
    );
    await session.click(await session.find('.publish-dialog .dialog-header .icon-button'));
    await waitForLogLines('page: the web process crashed or was killed', 1, 'the death in the log');
    await waitForLogLines('page: loaded again', 1, 'the recovery in the log');
  });

  step('stops at the third death within a minute and asks, naming the log', async () => {
    const { session, pid } = suite.host;
    await killWebProcess();
    await waitForPageBack(session);
    await killWebProcess();
    const [shown] = await waitFor(() => dialogsShown().length && dialogsShown(), {
      what: "the host's own dialog",
    });
    assert.equal(shown.title, 'Vorlane');
    assert.ok(shown.message.includes('页面接连出错'), shown.message);
    assert.ok(shown.message.includes(logFile), `the log's path in: ${shown.message}`);
    assert.deepEqual(shown.buttons, ['退出', '重试']);
    assert.equal(shown.default, '重试');
    assert.equal(shown.modal, true);
    assert.equal(shown.parent, 'Vorlane · 沃岚');
    // No more reloads while the question is open.
    assert.deepEqual(webProcesses(pid), []);
    await waitForLogLines('page: it keeps failing', 1, 'giving up in the log');
  });

  step('"try again" brings the page back, still signed in', async () => {
    const { session } = suite.host;
    await pressKey(suite.desktop.display, 'Vorlane', 'Return');
    await waitForPageBack(session);
    await waitForLogLines('page: trying again, as asked', 1, 'the retry in the log');
  });

  step('"quit" after three more deaths ends the app and the log says why', async () => {
    const { session, pid } = suite.host;
    for (let i = 0; i < 2; i++) {
      await killWebProcess();
      await waitForPageBack(session);
    }
    await killWebProcess();
    await waitFor(() => dialogsShown().length === 2, { what: 'the dialog a second time' });
    await pressKey(suite.desktop.display, 'Vorlane', 'Escape');
    await waitForExit(pid);
    await session.end();
    suite.host = null;
    await waitForLogLines('page: the person chose to quit', 1, 'the choice in the log');
    const last = logLines().at(-1);
    assert.match(
      last,
      /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z ERROR exit 101: .*page kept failing/,
    );
    assert.equal(
      logLines().filter((line) => line.includes('page: the web process crashed or was killed'))
        .length,
      deaths,
    );
  });
});
