// SMS sign-in and the market in the real host window (automation variant under Xvfb, driven
// through WebKitWebDriver), then a restart that must come back signed in from the vault.
//
// Run through tools/with-keyring.sh (private session bus, unlocked keyring, private HOME and
// XDG folders), with VORLANE_BUILD naming the build folder.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { DEV_PORT, devJson, trustDevCa } from '../e2e/devService.mjs';
import {
  hostBinary,
  launchHost,
  requestWindowClose,
  startDisplayAndDriver,
  waitForExit,
  waitForShell,
  x11CloseTool,
} from './hostApp.mjs';
import { startDevServiceWhenFree, within } from '../support/processes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const build = path.resolve(process.env.VORLANE_BUILD ?? path.join(here, '../../build'));
const PHONE = '13800000001';
const APP_FOLDER = 'com.vorlane.desktop';

function vaultEntry() {
  try {
    return execFileSync(
      'secret-tool',
      ['lookup', 'service', APP_FOLDER, 'account', 'v1-auth-session'],
      {
        encoding: 'utf8',
      },
    );
  } catch {
    return '';
  }
}

function modeOf(file) {
  return (statSync(file).mode & 0o777).toString(8).padStart(4, '0');
}

describe('the host window', { concurrency: false }, () => {
  let service;
  let dataDir;
  let desktop;
  let host;
  let signedOutName = '';
  let signedInName = '';

  before(async () => {
    // Never touch a real keyring or the user's own data folder.
    if (!process.env.VORLANE_KEYRING_INNER)
      throw new Error('run this suite through tools/with-keyring.sh');
    const binary = path.join(build, 'devservice', 'vorlane-devservice');
    const tlsDir = path.join(build, 'devservice', 'tls');
    trustDevCa(path.join(tlsDir, 'ca.pem'));
    dataDir = mkdtempSync(path.join(os.tmpdir(), 'vorlane-host-e2e-'));
    service = await startDevServiceWhenFree(binary, DEV_PORT, [
      '--data',
      dataDir,
      '--tls',
      tlsDir,
      '--reset',
    ]);
    await devJson('GET', '/dev/health');
    desktop = await startDisplayAndDriver();
  });

  after(async () => {
    await host?.session.end();
    await desktop?.stop();
    await service?.stop();
    if (dataDir) rmSync(dataDir, { recursive: true, force: true });
  });

  let failedStep = '';

  /**
   * An `it` that builds on the steps before it: skipped once one failed, and leaving a
   * screenshot of the window in the build folder when it fails itself.
   */
  function step(name, fn) {
    it(name, async (t) => {
      if (failedStep) {
        t.skip(`needs "${failedStep}"`);
        return;
      }
      try {
        await fn();
      } catch (error) {
        failedStep = name;
        await keepScreenshot(name);
        if (service) console.error(`dev service log (tail):\n${service.log().slice(-2000)}`);
        throw error;
      }
    });
  }

  async function keepScreenshot(name) {
    try {
      const folder = path.join(build, 'tests', 'host-e2e');
      mkdirSync(folder, { recursive: true });
      const file = path.join(folder, `failed-${name.replace(/\W+/g, '-')}.png`);
      writeFileSync(
        file,
        Buffer.from(await within(host.session.screenshot(), 15_000, 'a screenshot'), 'base64'),
      );
      console.error(`screenshot of the window: ${file}`);
    } catch {
      // no window to show
    }
  }

  const accountName = () =>
    host.session.execute(
      () => document.querySelector('.sidebar-footer .account-name')?.textContent.trim() ?? '',
    );

  step('starts with the page inside the host and signs in by SMS', async () => {
    host = await launchHost(desktop.driver, hostBinary(build));
    assert.ok(host.pid, 'the driver started the host executable');
    await waitForShell(host.session);
    signedOutName = await accountName();
    assert.equal(vaultEntry(), '', 'a fresh keyring holds no session');

    const { session } = host;
    await session.execute(() => {
      location.hash = '#/profile';
    });
    await session.waitUntil(() => document.querySelector('form.login-panel input[name="phone"]'), {
      what: 'the sign-in panel',
    });
    await session.type(await session.find('form.login-panel input[name="phone"]'), PHONE);
    await session.click(await session.find('form.login-panel .login-send-button'));
    await session.waitUntil(
      (phone) => document.querySelector('.login-hint')?.textContent.includes(phone),
      {
        args: [PHONE],
        what: 'the code-sent hint',
      },
    );
    const { code } = await devJson('GET', `/dev/sms/latest?phone=${PHONE}`);
    await session.type(await session.find('form.login-panel input[name="code"]'), code);
    await session.click(await session.find('form.login-panel .login-submit'));
    await session.waitUntil(() => !document.querySelector('form.login-panel'), {
      what: 'the panel to go',
    });
    signedInName = await session.waitUntil(
      (before) => {
        const name = document.querySelector('.sidebar-footer .account-name')?.textContent.trim();
        return name && name !== before ? name : null;
      },
      { args: [signedOutName], what: 'the account block to show the member' },
    );

    // The page handed the session to the host's vault.
    const stored = JSON.parse(vaultEntry());
    assert.equal(typeof stored.token, 'string');
    assert.ok(stored.token.length > 0);
    assert.equal(String(stored.user.id), '1');
  });

  step('lists the market, opens an item and loads the next page', async () => {
    const { session } = host;
    await session.click(await session.find('nav a[href="#/"]'));
    const first = await session.waitUntil(
      () => document.querySelectorAll('.item-list .market-card').length,
      {
        what: 'the first page of cards',
      },
    );
    assert.ok(first >= 2, `first page has ${first} cards`);

    const title = await session.execute(
      () =>
        document.querySelectorAll('.item-list .market-card')[1].querySelector('.market-card-title')
          .textContent,
    );
    await session.click((await session.findAll('.item-list .market-card'))[1]);
    await session.waitUntil(
      (wanted) =>
        !document.querySelector('.market-detail-pane[aria-busy="true"]') &&
        document.querySelector('.market-detail-pane .market-detail-title')?.textContent.trim() ===
          wanted.trim(),
      { args: [title], what: `the detail of "${title}"` },
    );
    assert.match(
      await session.execute(
        () => document.querySelectorAll('.item-list .market-card')[1].className,
      ),
      /selected/,
    );

    await session.execute(() => {
      const area = document.querySelector('.market-list-pane .market-list-area');
      area.scrollTo(0, area.scrollHeight);
    });
    await session.waitUntil(
      (n) => document.querySelectorAll('.item-list .market-card').length > n,
      {
        args: [first],
        what: 'the next page of cards',
      },
    );
    const ids = await session.execute(() =>
      Array.from(document.querySelectorAll('.item-list .market-card'), (el) => el.dataset.itemId),
    );
    assert.equal(new Set(ids).size, ids.length, 'pages merge by id');
    assert.ok(ids.length > first, `${ids.length} cards after the next page`);
  });

  step('ends when its window is closed and keeps the cookie jar owner-only', async () => {
    const { session, pid } = host;
    await requestWindowClose(x11CloseTool(build), desktop.display);
    await waitForExit(pid);
    await session.end();
    host = undefined;

    const folder = path.join(process.env.XDG_DATA_HOME, APP_FOLDER);
    assert.equal(modeOf(path.join(folder, '.cookies')), '0600');
    assert.equal(modeOf(folder), '0700');
  });

  step('comes back signed in after a restart in the same keyring and data folder', async () => {
    host = await launchHost(desktop.driver, hostBinary(build));
    const { session } = host;
    await waitForShell(session);
    await session.waitUntil(
      (wanted) =>
        document.querySelector('.sidebar-footer .account-name')?.textContent.trim() === wanted,
      {
        args: [signedInName],
        what: `the restored member "${signedInName}"`,
      },
    );
    await session.execute(() => {
      location.hash = '#/profile';
    });
    await session.waitUntil(
      () => location.hash === '#/profile' && document.querySelector('.content'),
      {
        what: 'the profile route',
      },
    );
    assert.equal(
      await session.execute(() => Boolean(document.querySelector('form.login-panel'))),
      false,
    );
    await session.execute(() => {
      location.hash = '#/';
    });
    await session.waitUntil(() => document.querySelectorAll('.item-list .market-card').length > 0, {
      what: 'the market after the restart',
    });
  });
});
