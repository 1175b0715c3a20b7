// Signing out from the profile in the real host window: the vault entry goes, a restart comes
// back signed out, and signing in again shows the profile with the member's figures.
//
// Run through tools/with-keyring.sh with VORLANE_BUILD naming the build folder.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe } from 'node:test';
import { requestWindowClose, waitForExit, x11CloseTool } from './hostApp.mjs';
import { build, hostSuite, signInBySms } from './hostSuite.mjs';

const PHONE = '13800000001';
// A second demo member: the service spaces codes to one phone a minute apart.
const OTHER_PHONE = '13800000002';

function vaultEntry() {
  try {
    return execFileSync(
      'secret-tool',
      ['lookup', 'service', 'com.vorlane.desktop', 'account', 'v1-auth-session'],
      { encoding: 'utf8' },
    );
  } catch {
    return '';
  }
}

async function showProfile(session) {
  await session.execute(() => {
    location.hash = '#/profile';
  });
  await session.waitUntil(
    () => location.hash === '#/profile' && document.querySelector('.profile-view'),
    {
      what: 'the profile route',
    },
  );
}

describe('the profile in the host window', { concurrency: false }, () => {
  const suite = hostSuite('profile');
  const { step } = suite;

  before(() => suite.start());
  after(() => suite.stop());

  step('signs in and shows the profile with the demo figures', async () => {
    const { session } = await suite.launch();
    await signInBySms(session, PHONE);
    assert.notEqual(vaultEntry(), '');
    await showProfile(session);
    await session.waitUntil(
      () =>
        document.querySelector('.counter[data-mode="points"] .counter-value')?.textContent ===
        '860',
      { what: 'the points counter' },
    );
  });

  step('signs out from the menu and clears the vault entry', async () => {
    const { session } = suite.host;
    await session.click(await session.find('.profile-menu .menu-trigger'));
    await session.click(await session.find('.menu-list .sign-out'));
    await session.waitUntil(() => document.querySelector('form.login-panel'), {
      what: 'the sign-in panel',
    });
    assert.equal(vaultEntry(), '');
  });

  step('comes back signed out after a restart', async () => {
    const { session, pid } = suite.host;
    await requestWindowClose(x11CloseTool(build), suite.desktop.display);
    await waitForExit(pid);
    await session.end();
    suite.host = null;

    const next = await suite.launch();
    await showProfile(next.session);
    await next.session.waitUntil(() => document.querySelector('form.login-panel'), {
      what: 'the sign-in panel after the restart',
    });
    assert.equal(
      await next.session.execute(() => Boolean(document.querySelector('.profile-card'))),
      false,
    );
  });

  step('signs in again and sees the profile', async () => {
    const { session } = suite.host;
    await signInBySms(session, OTHER_PHONE);
    await showProfile(session);
    await session.waitUntil(
      () => document.querySelector('.profile-name')?.textContent.trim() === '朴志勇',
      { what: "the member's name on the card" },
    );
    await session.waitUntil(
      () =>
        document.querySelector('.counter[data-mode="points"] .counter-value')?.textContent ===
        '120',
      { what: 'the points counter' },
    );
  });
});
