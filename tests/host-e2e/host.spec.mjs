// SMS sign-in and the market in the real host window (automation variant under Xvfb, driven
// through WebKitWebDriver), then a restart that must come back signed in from the vault.
//
// Run through tools/with-keyring.sh (private session bus, unlocked keyring, private HOME and
// XDG folders), with VORLANE_BUILD naming the build folder.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { statSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe } from 'node:test';
import { DEV_ORIGIN } from '../e2e/devService.mjs';
import { requestWindowClose, waitForExit, x11CloseTool } from './hostApp.mjs';
import { build, hostSuite, signInBySms } from './hostSuite.mjs';

const PHONE = '13800000001';
const APP_FOLDER = 'com.vorlane.desktop';

function vaultEntry() {
  try {
    return execFileSync(
      'secret-tool',
      ['lookup', 'service', APP_FOLDER, 'account', 'v1-auth-session'],
      { encoding: 'utf8' },
    );
  } catch {
    return '';
  }
}

/** Waits until every image on screen has settled; resolves with [address, natural width] pairs. */
function imagesOnScreen(session, what) {
  return session.waitUntil(
    () => {
      const shown = [...document.querySelectorAll('img')].filter((img) => {
        const box = img.getBoundingClientRect();
        return box.width > 0 && box.bottom > 0 && box.top < innerHeight;
      });
      if (shown.length === 0 || shown.some((img) => !img.complete)) return null;
      return shown.map((img) => [img.currentSrc, img.naturalWidth]);
    },
    { what },
  );
}

function assertAllLoaded(images) {
  const broken = images.filter(([, width]) => !(width > 0));
  assert.deepEqual(broken, [], 'every image on screen has loaded');
  assert.ok(
    images.some(([src]) => src.startsWith(DEV_ORIGIN)),
    `images come from the service: ${images.map(([src]) => src).join(', ')}`,
  );
}

function modeOf(file) {
  return (statSync(file).mode & 0o777).toString(8).padStart(4, '0');
}

describe('the host window', { concurrency: false }, () => {
  const suite = hostSuite('main');
  const { step } = suite;
  let signedInName = '';

  before(() => suite.start());
  after(() => suite.stop());

  step('starts with the page inside the host and signs in by SMS', async () => {
    const host = await suite.launch();
    assert.ok(host.pid, 'the driver started the host executable');
    assert.equal(vaultEntry(), '', 'a fresh keyring holds no session');
    signedInName = await signInBySms(host.session, PHONE);

    // The page handed the session to the host's vault.
    const stored = JSON.parse(vaultEntry());
    assert.equal(typeof stored.token, 'string');
    assert.ok(stored.token.length > 0);
    assert.equal(String(stored.user.id), '1');
  });

  step('lists the market, opens an item and loads the next page', async () => {
    const { session } = suite.host;
    await session.click(await session.find('nav a[href="#/"]'));
    const first = await session.waitUntil(
      () => document.querySelectorAll('.item-list .market-card').length,
      {
        what: 'the first page of cards',
      },
    );
    assert.ok(first >= 2, `first page has ${first} cards`);
    assertAllLoaded(await imagesOnScreen(session, 'the card images on screen'));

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
    const detailImage = await session.waitUntil(
      () => {
        const img = document.querySelector('.market-detail-pane img');
        return img && img.complete ? [img.currentSrc, img.naturalWidth] : null;
      },
      { what: 'the detail image' },
    );
    assertAllLoaded([detailImage]);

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
    const { session, pid } = suite.host;
    await requestWindowClose(x11CloseTool(build), suite.desktop.display);
    await waitForExit(pid);
    await session.end();
    suite.host = null;

    const folder = path.join(process.env.XDG_DATA_HOME, APP_FOLDER);
    assert.equal(modeOf(path.join(folder, '.cookies')), '0600');
    assert.equal(modeOf(folder), '0700');
  });

  step('comes back signed in after a restart in the same keyring and data folder', async () => {
    const { session } = await suite.launch();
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
