// The host's log over a signed-in run of the real window: requests (some failing while the dev
// service is down, the views showing their error line and coming back on retry), the clipboard
// and a chat. The log says what happened and holds no secret: not the session token, a cookie
// value, the phone number, a message or the clipboard's text.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe } from 'node:test';
import { DEV_PORT, devJson } from '../e2e/devService.mjs';
import { requestWindowClose, waitForExit, x11CloseTool } from './hostApp.mjs';
import { build, hostSuite, signInBySms } from './hostSuite.mjs';
import { commandOf, isAlive, startDevServiceWhenFree, waitFor } from '../support/processes.mjs';

const PHONE = '13800000003';
const APP_FOLDER = 'com.vorlane.desktop';
const COOKIE_VALUE = `c00kie${Date.now()}VALUE`;
const CLIPBOARD_TEXT = `copied-secret-${Date.now()}`;
const MESSAGE = `请给我打电话 ${Date.now() % 100000}`;

const stateHome = mkdtempSync(path.join(os.tmpdir(), 'vorlane-host-log-state-'));
process.env.XDG_STATE_HOME = stateHome;
const logFile = path.join(stateHome, APP_FOLDER, 'vorlane.log');

function logText() {
  return existsSync(logFile) ? readFileSync(logFile, 'utf8') : '';
}

function sessionToken() {
  const stored = execFileSync(
    'secret-tool',
    ['lookup', 'service', APP_FOLDER, 'account', 'v1-auth-session'],
    { encoding: 'utf8' },
  );
  return JSON.parse(stored).token;
}

/** A cookie of the service already in the jar when the host starts: sent with every request. */
function seedCookieJar() {
  const folder = path.join(process.env.XDG_DATA_HOME, APP_FOLDER);
  mkdirSync(folder, { recursive: true, mode: 0o700 });
  writeFileSync(
    path.join(folder, '.cookies'),
    `127.0.0.1\tFALSE\t/\tTRUE\t4102444800\tprobe\t${COOKIE_VALUE}\n`,
    { mode: 0o600 },
  );
}

/** The keyring daemons on this suite's private session bus (other runs have their own). */
function keyringDaemonsOfThisSession() {
  const bus = `DBUS_SESSION_BUS_ADDRESS=${process.env.DBUS_SESSION_BUS_ADDRESS}`;
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .map(Number)
    .filter((pid) => {
      if (path.basename(commandOf(pid)) !== 'gnome-keyring-daemon' || !isAlive(pid)) return false;
      try {
        return readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(bus);
      } catch {
        return false;
      }
    });
}

describe("the host's log", { concurrency: false }, () => {
  const suite = hostSuite('log');
  const { step } = suite;
  let token = '';

  before(async () => {
    seedCookieJar();
    await suite.start();
  });
  after(async () => {
    if (suite.failedStep) {
      console.error(`host log:\n${logText()}`);
      console.error(`driver log (tail):\n${suite.desktop?.driver.log().slice(-3000)}`);
    }
    await suite.stop();
    rmSync(stateHome, { recursive: true, force: true });
  });

  step('signs in, copies to the clipboard and chats', async () => {
    const { session } = await suite.launch();
    await signInBySms(session, PHONE);
    token = sessionToken();
    assert.ok(token.length >= 8, 'a session token is stored');
    // A copy as the page makes it, and one the host refuses (which it logs).
    await session.executeAsync(
      (text) => window.__VORLANE_HOST__.invoke('clipboard_write_text', { text }),
      CLIPBOARD_TEXT,
    );
    await session.executeAsync(
      (text) =>
        window.__VORLANE_HOST__.invoke('clipboard_write_text', { text }).then(
          () => 'written',
          (error) => error.message,
        ),
      `${CLIPBOARD_TEXT}\u0000`,
    );
    await session.execute(() => {
      location.hash = '#/';
    });
    const ids = await session.waitUntil(
      () => {
        const cards = document.querySelectorAll('.item-list .market-card');
        return cards.length ? Array.from(cards, (card) => card.dataset.itemId) : null;
      },
      { what: 'the market cards' },
    );
    let itemId = '';
    for (const id of ids) {
      const reply = await devJson('GET', `/v1/used_home/items_detail?items_id=${id}`);
      if (String(reply.data.store_info.member_id) === '3') continue;
      if (reply.data.items_info.personal_trade_status !== 'available') continue;
      itemId = id;
      break;
    }
    assert.ok(itemId, 'an item of another seller is listed');
    await session.click(await session.find(`.item-list .market-card[data-item-id="${itemId}"]`));
    await session.waitUntil(
      (id) =>
        document.querySelector(`.market-card.selected[data-item-id="${id}"]`) &&
        !document.querySelector('.market-detail-pane[aria-busy="true"]'),
      { args: [itemId], what: 'the item detail' },
    );
    await session.click(await session.find('.chat-button'));
    await session.waitUntil(
      () => location.hash === '#/messages' && document.querySelector('.chat-workspace textarea'),
      { what: 'the chat with the seller' },
    );
    await session.type(await session.find('.chat-workspace textarea'), MESSAGE);
    await session.click(await session.find('.chat-workspace .chat-send'));
    await session.waitUntil(
      (wanted) =>
        Array.from(document.querySelectorAll('.chat-row.own .chat-text'), (t) =>
          t.textContent.trim(),
        ).includes(wanted),
      { args: [MESSAGE], what: 'the sent message' },
    );
  });

  step('the dev service down: the market shows its error line, and recovers on retry', async () => {
    const { session } = suite.host;
    await suite.service.stop();
    await session.execute(() => {
      location.hash = '#/';
    });
    await session.waitUntil(() => document.querySelector('.market-list-pane .list-error'), {
      what: "the market's error line",
    });
    await waitFor(
      () => /WARN {2}forwarding: \w+ 127\.0\.0\.1:\d+\/v1\/\S+ failed: /.test(logText()),
      {
        what: 'the failed requests in the log',
      },
    );
    suite.service = await startDevServiceWhenFree(
      path.join(build, 'devservice', 'vorlane-devservice'),
      DEV_PORT,
      ['--data', suite.dataDir, '--tls', path.join(build, 'devservice', 'tls')],
    );
    await session.click(await session.find('.market-list-pane .list-retry'));
    await session.waitUntil(
      () =>
        !document.querySelector('.market-list-pane .list-error') &&
        document.querySelectorAll('.item-list .market-card').length > 0,
      { what: 'the market back after the retry' },
    );
  });

  // A killed daemon is started again by the bus on the next call, so the lasting fault is one that
  // no longer answers.
  step('the keyring daemon frozen: signing out fails in the vault, the page runs on', async () => {
    const { session } = suite.host;
    const daemons = keyringDaemonsOfThisSession();
    assert.ok(daemons.length > 0, 'the keyring daemon of this session runs');
    for (const daemon of daemons) process.kill(daemon, 'SIGSTOP');
    try {
      await session.execute(() => {
        location.hash = '#/profile';
      });
      await session.click(await session.find('.profile-menu .menu-trigger'));
      await session.click(await session.find('.menu-list .sign-out'));
      await waitFor(() => /WARN {2}vault: clear failed: \S/.test(logText()), {
        limitMs: 30_000,
        what: 'the failed clear in the log',
      });
      await session.execute(() => {
        location.hash = '#/';
      });
      await session.waitUntil(
        () => document.querySelectorAll('.item-list .market-card').length > 0,
        { what: 'the market, the page still answering' },
      );
    } finally {
      for (const daemon of daemons) process.kill(daemon, 'SIGCONT');
    }
  });

  step('says what happened and holds no secret', async () => {
    const { session, pid } = suite.host;
    await requestWindowClose(x11CloseTool(build), suite.desktop.display);
    await waitForExit(pid);
    await session.end();
    suite.host = null;

    const text = logText();
    const lines = text.split('\n').filter(Boolean);
    for (const line of lines)
      assert.match(line, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (INFO |WARN |ERROR) \S/, line);
    for (const wanted of [
      'start: context built in ',
      'start: services registered in ',
      'start: window opened in ',
      'start: first page load in ',
      'service origin https://127.0.0.1:',
      'clipboard: writing failed: ',
    ])
      assert.ok(text.includes(wanted), `the log says "${wanted}"`);
    assert.match(lines.at(-1), /INFO {2}exit 0: /);

    for (const [what, secret] of [
      ['the session token', token],
      ['the cookie value', COOKIE_VALUE],
      ['the phone number', PHONE],
      ['the clipboard text', CLIPBOARD_TEXT],
      ['the message', MESSAGE],
    ])
      assert.ok(!text.includes(secret), `${what} is not in the log:\n${text}`);
    assert.doesNotMatch(text, /\?[\w%]+=/, 'no query string in the log');
  });
});
