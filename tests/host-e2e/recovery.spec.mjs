// The page's web process killed under the real host window: the host loads the page again, signed
// in and with the publish draft kept; at the third death within a minute it stops and asks, in
// the page's language, with the log's path; "try again" brings the page back, "quit" ends the app.
//
// WebKit ends a driver's session when the page's process dies, so the deaths happen in a run of
// the host started without the driver: what the page does then is read from the host's log, its
// dialogs' record and the dev service's log (a signed-in page asks for the message summary with
// its token). Sign-in and the draft are set up, and checked again at the end, through the driver.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe } from 'node:test';
import { hostBinary, requestWindowClose, waitForExit, x11CloseTool } from './hostApp.mjs';
import { build, hostSuite, signInBySms } from './hostSuite.mjs';
import { childPids, commandOf, isAlive, waitFor } from '../support/processes.mjs';

const PHONE = '13800000002';
const DRAFT_TITLE = `旧书架 ${Date.now() % 100000}`;
const SIGNED_IN_CALL = 'api GET member_message_center/summary code=0';

// The host's state folder (its log) and its dialogs' record, private to this suite; the host
// inherits them (through the driver, or directly).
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

function count(lines, text) {
  return lines.filter((line) => line.includes(text)).length;
}

/** Waits until the host's log has `wanted` lines (in all) that include `text`. */
function waitForLog(text, wanted, what) {
  return waitFor(() => count(logLines(), text) >= wanted, { limitMs: 60_000, what });
}

function dialogsShown() {
  return existsSync(dialogRecord)
    ? readFileSync(dialogRecord, 'utf8')
        .split('\n')
        .filter(Boolean)
        .map((line) => JSON.parse(line))
    : [];
}

/** The host started straight from the shell, as a person starts it, on the suite's display. */
function startHostDirectly(display) {
  const env = { ...process.env, DISPLAY: display, GDK_BACKEND: 'x11' };
  delete env.WAYLAND_DISPLAY;
  const child = spawn(hostBinary(build), [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.setEncoding('utf8').on('data', (chunk) => (output += chunk));
  child.stderr.setEncoding('utf8').on('data', (chunk) => (output += chunk));
  const exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
  return { pid: child.pid, child, exited, output: () => output };
}

describe('the page process dying under the host window', { concurrency: false }, () => {
  const suite = hostSuite('recovery');
  const { step } = suite;
  let member = '';
  let direct = null;

  before(() => suite.start());
  after(async () => {
    // What the host said, for a step that failed.
    if (suite.failedStep) {
      console.error(`host log:\n${logLines().join('\n')}`);
      if (direct) console.error(`host output:\n${direct.output().slice(-3000)}`);
    }
    if (direct && isAlive(direct.pid)) direct.child.kill('SIGKILL');
    await suite.stop();
    rmSync(stateHome, { recursive: true, force: true });
  });

  const signedInCalls = () => count(suite.service.log().split('\n'), SIGNED_IN_CALL);

  async function openPublishDialog(session) {
    await session.click(await session.find('.publish-button'));
    await session.waitUntil(() => document.querySelector('.publish-dialog input[name="title"]'), {
      what: 'the publish dialog',
    });
  }

  async function closeDrivenHost() {
    const { session, pid } = suite.host;
    await requestWindowClose(x11CloseTool(build), suite.desktop.display);
    await waitForExit(pid);
    await session.end();
    suite.host = null;
  }

  /** Kills the page's web process as `kill -9` does; resolves once it has gone. */
  async function killWebProcess() {
    const [web] = await waitFor(() => webProcesses(direct.pid).length && webProcesses(direct.pid), {
      what: 'the web process under the host',
    });
    process.kill(web, 'SIGKILL');
    await waitFor(() => !isAlive(web), { what: `the web process ${web} to end` });
    return web;
  }

  /** The page loaded again from its start and signed in (its summary asked with the token). */
  async function waitForPageBack(loadsBefore, callsBefore) {
    await waitForLog('page: loaded again', loadsBefore + 1, 'the page loaded again');
    await waitFor(() => signedInCalls() > callsBefore, {
      limitMs: 60_000,
      what: 'the page back signed in (its message summary asked with the session)',
    });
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
    await closeDrivenHost();
  });

  step('loads the page again after its process is killed, signed in', async () => {
    const firstLoads = count(logLines(), 'start: first page load in ');
    const callsAtStart = signedInCalls();
    direct = startHostDirectly(suite.desktop.display);
    await waitForLog('start: first page load in ', firstLoads + 1, 'the page loaded');
    await waitFor(() => signedInCalls() > callsAtStart, { what: 'the page signed in at start' });

    const calls = signedInCalls();
    const killed = await killWebProcess();
    await waitForLog(
      'page: the web process crashed or was killed (1 within a minute)',
      1,
      'the death in the log',
    );
    await waitForPageBack(0, calls);
    const [now] = webProcesses(direct.pid);
    assert.ok(now && now !== killed, 'a new web process runs the page');
  });

  step('stops at the third death within a minute and asks, naming the log', async () => {
    const calls = signedInCalls();
    await killWebProcess();
    await waitForPageBack(1, calls);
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
    await waitForLog('page: it keeps failing', 1, 'giving up in the log');
    // No page runs while the question is open.
    assert.deepEqual(webProcesses(direct.pid), []);
  });

  step('"try again" brings the page back, still signed in', async () => {
    const calls = signedInCalls();
    await pressKey(suite.desktop.display, 'Vorlane', 'Return');
    await waitForLog('page: trying again, as asked', 1, 'the retry in the log');
    await waitForPageBack(2, calls);
  });

  step('"quit" after three more deaths ends the app with the reason in the log', async () => {
    for (let loads = 3; loads < 5; loads++) {
      const calls = signedInCalls();
      await killWebProcess();
      await waitForPageBack(loads, calls);
    }
    await killWebProcess();
    await waitFor(() => dialogsShown().length === 2, { what: 'the dialog a second time' });
    await pressKey(suite.desktop.display, 'Vorlane', 'Escape');
    assert.equal(await direct.exited, 101);
    await waitForLog('page: the person chose to quit', 1, 'the choice in the log');
    assert.match(
      logLines().at(-1),
      /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z ERROR exit 101: .*page kept failing/,
    );
  });

  step('the next start is signed in and the draft is still there', async () => {
    const { session } = await suite.launch();
    await session.waitUntil(
      (name) =>
        document.querySelector('.sidebar-footer .account-name')?.textContent.trim() === name,
      { args: [member], what: 'the member signed in' },
    );
    await openPublishDialog(session);
    await session.waitUntil(
      (title) => document.querySelector('.publish-dialog input[name="title"]')?.value === title,
      { args: [DRAFT_TITLE], what: 'the draft back in the dialog' },
    );
  });
});
