// Chromium from Debian, driven by playwright-core (installed with the page's packages).
import { mkdtempSync, rmSync } from 'node:fs';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { devJson, trustDevCa } from './devService.mjs';
import { CHROMIUM_FLAGS, CHROMIUM_PATH } from '../support/chromium.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.resolve(here, '../../ui/package.json'));
const { chromium } = require('playwright-core');

export const PAGE_URL = process.env.VORLANE_E2E_PAGE ?? '';
if (!PAGE_URL) throw new Error('run the specs through tests/e2e/run.mjs');
trustDevCa(process.env.VORLANE_E2E_CA);

/** A fresh Chromium with its own profile; `close()` removes the profile too. */
export async function launchBrowser() {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'vorlane-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: CHROMIUM_FLAGS,
    // The dev service's certificate is signed by the build's own dev CA.
    ignoreHTTPSErrors: true,
    viewport: { width: 1280, height: 860 },
    locale: 'zh-CN',
  });
  context.setDefaultTimeout(15_000);
  return {
    context,
    async newPage(hash = '/') {
      const page = await context.newPage();
      await page.goto(`${PAGE_URL}/#${hash}`);
      return page;
    },
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Signs in through the panel on the profile route with the code from the dev outbox. */
export async function signInBySms(page, phone) {
  await page.goto(`${PAGE_URL}/#/profile`);
  const panel = page.locator('form.login-panel');
  await panel.locator('input[name="phone"]').fill(phone);
  await panel.locator('.login-send-button').click();
  await panel.locator('.login-hint', { hasText: phone }).waitFor();
  const { code } = await devJson('GET', `/dev/sms/latest?phone=${encodeURIComponent(phone)}`);
  await panel.locator('input[name="code"]').fill(code);
  await panel.locator('.login-submit').click();
  await panel.waitFor({ state: 'detached' });
}

/** Switches the language the way the settings page does, through the preferences store. */
export async function switchLocale(page, locale) {
  await page.evaluate((next) => {
    const app = document.querySelector('#app').__vue_app__;
    app.config.globalProperties.$pinia._s.get('preferences').setLocale(next);
  }, locale);
}

/** Waits for the element and checks that a person sees it whole: inside the window and every box that clips it. */
export async function expectInView(locator) {
  await locator.waitFor();
  const hidden = await locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    const clips = [{ top: 0, bottom: innerHeight, left: 0, right: innerWidth, name: 'the window' }];
    for (let up = element.parentElement; up; up = up.parentElement) {
      const style = getComputedStyle(up);
      if (style.overflowX !== 'visible' || style.overflowY !== 'visible') {
        const rect = up.getBoundingClientRect();
        clips.push({ ...rect.toJSON(), name: up.className });
      }
    }
    const outside = clips.find(
      (clip) =>
        box.top < clip.top - 0.5 ||
        box.bottom > clip.bottom + 0.5 ||
        box.left < clip.left - 0.5 ||
        box.right > clip.right + 0.5,
    );
    return outside ? `${element.textContent.trim()} lies outside ${outside.name}` : '';
  });
  assert.equal(hidden, '');
}
