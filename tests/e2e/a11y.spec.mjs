// Accessibility of every route and dialog (axe-core, no serious or critical finding) and the
// keyboard paths through the dialogs, in a plain browser against the dev service.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { PAGE_URL, launchBrowser, signInBySms } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.resolve(here, '../../ui/package.json'));
const AXE_SOURCE = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const SETTINGS = [
  'preferences',
  'notifications',
  'addresses',
  'terms',
  'blocks',
  'reports',
  'support',
];
const ROUTES = [
  '/',
  '/community',
  '/mall',
  '/messages',
  '/orders',
  '/profile',
  '/profile/posts',
  ...SETTINGS.map((section) => `/profile/settings/${section}`),
];

/** Serious and critical findings in the page (or inside `selector`), one readable line each. */
async function findings(page, selector) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) {
    // Evaluated through the driver, so the page's own script policy does not apply.
    await page.evaluate(AXE_SOURCE);
  }
  return page.evaluate(async (scope) => {
    const result = await window.axe.run(scope ? { include: [[scope]] } : document, {
      resultTypes: ['violations'],
    });
    return result.violations
      .filter((rule) => rule.impact === 'serious' || rule.impact === 'critical')
      .flatMap((rule) =>
        rule.nodes.map(
          (node) => `${rule.impact} ${rule.id}: ${node.target.join(' ')} (${rule.help})`,
        ),
      );
  }, selector ?? null);
}

async function settle(page) {
  await page.waitForLoadState('networkidle');
  // Colours are measured once transitions and fade-ins have ended (spinners go on for ever).
  await page.waitForFunction(() =>
    document
      .getAnimations()
      .every((animation) => animation.effect?.getTiming().iterations === Infinity),
  );
  await page.waitForFunction(
    () =>
      !document.querySelector(
        '[aria-busy="true"], .settings-loading, .posts-loading, .checkout-loading',
      ),
  );
}

async function go(page, route) {
  await page.evaluate((hash) => {
    location.hash = hash;
  }, `#${route}`);
  // The first entry of the market and of the feed is dimmed while its detail loads after the list.
  const detail = {
    '/': '.market-detail:not(.loading) .market-detail-title',
    '/community': '.community-detail-pane:not(.dimmed) .detail-body',
  }[route];
  if (detail) await page.locator(detail).waitFor();
  await settle(page);
}

describe('accessibility', () => {
  let browser;
  let page;

  before(async () => {
    browser = await launchBrowser();
    page = await browser.context.newPage();
  });
  after(async () => {
    await browser?.close();
  });

  it('has no serious finding on any route without a session', async () => {
    await page.goto(`${PAGE_URL}/#/`);
    await page.locator('.item-list .market-card').first().waitFor();
    const found = [];
    for (const route of ROUTES) {
      await go(page, route);
      for (const line of await findings(page)) found.push(`${route}: ${line}`);
    }
    assert.equal(found.length, 0, `${found.length} findings:\n${found.join('\n')}`);
  });

  it('has no serious finding on any route signed in, light or dark', async () => {
    await signInBySms(page, '13800000005');
    const found = [];
    for (const theme of ['light', 'dark']) {
      await page.evaluate((choice) => {
        const app = document.querySelector('#app').__vue_app__;
        app.config.globalProperties.$pinia._s.get('preferences').setTheme(choice);
      }, theme);
      for (const route of ROUTES) {
        await go(page, route);
        for (const line of await findings(page)) found.push(`${theme} ${route}: ${line}`);
      }
    }
    assert.equal(found.length, 0, `${found.length} findings:\n${found.join('\n')}`);
  });

  it('has no serious finding in the dialogs and menus', async () => {
    const found = [];
    const check = async (name, selector) => {
      for (const line of await findings(page, selector)) found.push(`${name}: ${line}`);
    };

    await go(page, '/');
    await page.locator('.item-list .market-card').first().waitFor();
    await page.locator('.search-field input').first().focus();
    await page.locator('.search-suggestions').first().waitFor();
    await check('search suggestions', '.search-suggestions');
    await page.keyboard.press('Escape');

    await page.locator('.market-detail').getByRole('button', { name: '举报' }).click();
    await page.getByRole('dialog', { name: '请确认' }).waitFor();
    await check('market confirmation', '.action-dialog');
    await page.keyboard.press('Escape');

    await page.locator('.publish-button').click();
    await page.getByRole('dialog', { name: /发布/ }).waitFor();
    await check('publish dialog', '.publish-dialog');
    await page.keyboard.press('Escape');

    await go(page, '/profile');
    await page.locator('.profile-menu .menu-trigger').click();
    await check('profile menu', '.profile-menu');
    await page.keyboard.press('Escape');

    for (const mode of ['balance', 'points', 'favorites', 'friends', 'vouchers']) {
      await page.locator(`.counter[data-mode="${mode}"]`).click();
      await page.locator(`.member-tools-dialog[data-mode="${mode}"]`).waitFor();
      await settle(page);
      await check(`member tools (${mode})`, '.member-tools-dialog');
      await page.keyboard.press('Escape');
      await page.locator('.member-tools-dialog').waitFor({ state: 'detached' });
    }

    await go(page, '/profile/posts');
    await page.locator('.my-post-card').first().getByRole('button', { name: '编辑' }).click();
    await page.locator('.post-edit-dialog').waitFor();
    await check('post editor', '.post-edit-dialog');
    await page.keyboard.press('Escape');

    await go(page, '/mall');
    await page.locator('.mall-grid .mall-card').first().waitFor();
    await page.getByRole('button', { name: '立即购买' }).click();
    await page.locator('.checkout-dialog').waitFor();
    await settle(page);
    await check('checkout', '.checkout-dialog');
    await page.keyboard.press('Escape');

    await go(page, '/messages');
    await page.locator('button[data-category="interaction"]').click();
    await page.locator('.conversation-row').first().click();
    await page.locator('.chat-workspace textarea').waitFor();
    await settle(page);
    await check('chat', '.chat-workspace');

    assert.equal(found.length, 0, `${found.length} findings:\n${found.join('\n')}`);
  });

  for (const [name, route, openerSelector, dialogSelector] of [
    ['the publish dialog', '/', '.publish-button', '.publish-dialog'],
    ['the market confirmation', '/', '.market-detail .report-button', '.action-dialog'],
    ['the post editor', '/profile/posts', '.my-post-card .post-action.edit', '.post-edit-dialog'],
    ['the member tools', '/profile', '.counter[data-mode="balance"]', '.member-tools-dialog'],
  ]) {
    it(`keeps the keyboard inside ${name} and gives focus back when it closes`, async () => {
      await go(page, route);
      const opener = page.locator(openerSelector).first();
      await opener.focus();
      await page.keyboard.press('Enter');
      const dialog = page.locator(dialogSelector);
      await dialog.waitFor();
      for (let i = 0; i < 24; i++) {
        await page.keyboard.press(i % 3 ? 'Tab' : 'Shift+Tab');
        assert.ok(
          await dialog.evaluate((panel) => panel.contains(document.activeElement)),
          'focus left the dialog',
        );
      }
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      assert.ok(await opener.evaluate((element) => element === document.activeElement));
    });
  }

  it('opens and closes the profile menu by keyboard', async () => {
    await go(page, '/profile');
    const trigger = page.locator('.profile-menu .menu-trigger');
    await trigger.focus();
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    assert.ok(await page.evaluate(() => document.activeElement?.classList.contains('menu-entry')));
    await page.keyboard.press('Escape');
    await page.locator('.menu-list').waitFor({ state: 'detached' });
    assert.ok(await trigger.evaluate((element) => element === document.activeElement));
  });

  it('reaches every settings section by keyboard', async () => {
    await go(page, '/profile/settings');
    for (const section of SETTINGS.slice(1)) {
      const link = page.locator(`.settings-nav-link[data-section="${section}"]`);
      await link.focus();
      await page.keyboard.press('Enter');
      await page.waitForFunction(
        (wanted) => location.hash === `#/profile/settings/${wanted}`,
        section,
      );
      assert.equal(await link.getAttribute('aria-current'), 'page');
    }
  });
});
