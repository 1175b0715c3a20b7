// The settings page in the real host window: the terms go to the host's link opener with the
// right address, and Korean chosen in the settings is kept across a restart.
//
// Run through tools/with-keyring.sh with VORLANE_BUILD naming the build folder.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe } from 'node:test';
import { DEV_ORIGIN } from '../e2e/devService.mjs';
import { requestWindowClose, waitForExit, x11CloseTool } from './hostApp.mjs';
import { build, hostSuite, signInBySms } from './hostSuite.mjs';

// The test executable writes what it would hand to the system's default handler here.
const openedDir = mkdtempSync(path.join(os.tmpdir(), 'vorlane-opened-'));
const openedFile = path.join(openedDir, 'urls');
process.env.VORLANE_TEST_OPENED_URLS = openedFile;

function opened() {
  try {
    return readFileSync(openedFile, 'utf8').split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

async function waitForOpened(count) {
  const until = Date.now() + 15_000;
  while (opened().length < count) {
    if (Date.now() > until) throw new Error(`the opener was asked ${opened().length} times`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return opened();
}

async function showSection(session, section, heading) {
  await session.execute((hash) => {
    location.hash = hash;
  }, `#/profile/settings/${section}`);
  await session.waitUntil(
    (wanted) => document.querySelector('.settings-panel h2')?.textContent.trim() === wanted,
    { args: [heading], what: `the section "${heading}"` },
  );
}

describe('the settings in the host window', { concurrency: false }, () => {
  const suite = hostSuite('settings');
  const { step } = suite;

  before(() => suite.start());
  after(async () => {
    await suite.stop();
    rmSync(openedDir, { recursive: true, force: true });
  });

  step('opens the terms through the host with the document address', async () => {
    const { session } = await suite.launch();
    await signInBySms(session, '13800000004');
    await showSection(session, 'terms', '条款与隐私');
    await session.click(await session.find('.settings-document[data-document="service"]'));
    const [url] = await waitForOpened(1);
    assert.equal(url, `${DEV_ORIGIN}/v1/document/service?format=html&lang=zh`);
    assert.equal(
      await session.execute(() => document.querySelector('.settings-error')?.textContent ?? ''),
      '',
    );
  });

  step('switches to Korean in the settings', async () => {
    const { session } = suite.host;
    await showSection(session, 'preferences', '语言与显示');
    // The driver's clicks and typing are DOM events (see webdriver.mjs): the choice is made the same way.
    await session.type(await session.find('select[name="locale"]'), 'ko');
    await session.waitUntil(
      () =>
        document.documentElement.lang === 'ko' &&
        document.querySelector('.settings-panel h2')?.textContent.trim() === '언어·화면 설정',
      { what: 'the page in Korean' },
    );
  });

  step('comes back in Korean after a restart, the documents too', async () => {
    const { session, pid } = suite.host;
    await requestWindowClose(x11CloseTool(build), suite.desktop.display);
    await waitForExit(pid);
    await session.end();
    suite.host = null;

    const next = await suite.launch();
    await next.session.waitUntil(
      () =>
        document.documentElement.lang === 'ko' &&
        document.querySelector('a.nav-link[data-nav="community"]')?.textContent.trim() ===
          '커뮤니티',
      { what: 'the shell in Korean' },
    );
    await showSection(next.session, 'terms', '약관·개인정보');
    await next.session.click(
      await next.session.find('.settings-document[data-document="privacy"]'),
    );
    const urls = await waitForOpened(2);
    assert.equal(urls[1], `${DEV_ORIGIN}/v1/document/privacy?format=html&lang=ko`);
  });
});
