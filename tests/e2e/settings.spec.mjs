// The account settings page in a plain browser against the dev service.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, it } from 'node:test';
import { PAGE_URL, launchBrowser, signInBySms } from './browser.mjs';
import { DEV_ORIGIN } from './devService.mjs';

// The demo member with seeded blocks and reports of every state.
const PHONE = '13800000005';

describe('settings', () => {
  let browser;
  let page;
  const sent = [];

  before(async () => {
    browser = await launchBrowser();
    page = await browser.context.newPage();
    page.on('request', (request) => {
      const url = new URL(request.url());
      if (url.pathname.startsWith('/v1/'))
        sent.push({ path: url.pathname, body: request.postData() ?? '' });
    });
  });
  after(async () => {
    await browser?.close();
  });
  afterEach(async (t) => {
    if (process.env.VORLANE_E2E_SHOTS && page && t.passed === false) {
      await page.screenshot({
        path: `${process.env.VORLANE_E2E_SHOTS}/settings-${t.name.replace(/\W+/g, '-')}.png`,
      });
    }
  });

  const panel = () => page.locator('.settings-panel');
  const navLink = (section) => page.locator(`.settings-nav-link[data-section="${section}"]`);

  async function go(hash) {
    await page.evaluate((next) => {
      location.hash = next;
    }, hash);
  }

  async function openSection(section, heading) {
    await navLink(section).click();
    await panel().locator('h2', { hasText: heading }).waitFor();
    await panel().locator('.settings-loading').waitFor({ state: 'detached' });
  }

  it('asks for a session before showing any section', async () => {
    await page.goto(`${PAGE_URL}/#/profile/settings/blocks`);
    await page.locator('form.login-panel').waitFor();
    assert.equal(await page.locator('.settings-nav').count(), 0);
    assert.equal(await page.locator('select[name="locale"]').count(), 0);
    // The profile's own panel, once the settings' one has gone.
    await go('#/profile');
    await page.locator('.profile-view form.login-panel').waitFor();
    await signInBySms(page, PHONE);
  });

  it('opens on the preferences for a missing or unknown section', async () => {
    for (const hash of ['#/profile/settings', '#/profile/settings/nowhere']) {
      await go(hash);
      await panel().locator('h2', { hasText: '语言与显示' }).waitFor();
      assert.equal(await navLink('preferences').getAttribute('aria-current'), 'page');
      assert.equal(await page.locator('.settings-nav [aria-current="page"]').count(), 1);
    }
  });

  it('switches language and theme for the whole app, kept after a reload', async () => {
    await page.getByLabel('语言', { exact: true }).selectOption('ko');
    await panel().locator('h2', { hasText: '언어·화면 설정' }).waitFor();
    await page.locator('h1', { hasText: '계정 설정' }).waitFor();
    await page.locator('a.nav-link[data-nav="community"]', { hasText: '커뮤니티' }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'ko');

    await page.getByLabel('화면 모드', { exact: true }).selectOption('dark');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
    const background = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(await background(), 'rgb(12, 17, 15)');

    // Another view follows, and so does a fresh page of the app.
    await page.locator('a.nav-link[data-nav="home"]').click();
    await page.locator('h1', { hasText: '동네 중고거래' }).waitFor();
    const fresh = await browser.newPage('/');
    await fresh.locator('h1', { hasText: '동네 중고거래' }).waitFor();
    assert.equal(
      await fresh.evaluate(() => getComputedStyle(document.body).backgroundColor),
      'rgb(12, 17, 15)',
    );
    await fresh.close();

    await go('#/profile/settings/preferences');
    assert.equal(await page.getByLabel('언어', { exact: true }).inputValue(), 'ko');
    assert.equal(await page.getByLabel('화면 모드', { exact: true }).inputValue(), 'dark');
    await page.getByLabel('화면 모드', { exact: true }).selectOption('light');
    await page.getByLabel('언어', { exact: true }).selectOption('zh-Hans');
    await panel().locator('h2', { hasText: '语言与显示' }).waitFor();
    assert.equal(await background(), 'rgb(244, 247, 245)');
  });

  it('turns notifications off with all seven fields and finds them off when the page loads again', async () => {
    await openSection('notifications', '通知设置');
    const toggle = page.getByRole('switch', { name: '通知' });
    assert.equal(await toggle.isChecked(), true);
    await toggle.press('Space');
    await panel().locator('.settings-notice', { hasText: '通知设置已保存到账号。' }).waitFor();
    const fields = new URLSearchParams(
      sent.filter((call) => call.path === '/v1/member_message_center/save_settings').at(-1).body,
    );
    for (const name of [
      'receive_message',
      'push_chat',
      'push_system',
      'push_interaction',
      'push_activity',
      'push_mall',
      'push_community',
    ]) {
      assert.equal(fields.get(name), '0', name);
    }

    // Views are not kept: coming back reads the setting from the service again. (A reload of a
    // plain browser page would drop the in-memory session; the host suite restarts for real.)
    await go('#/profile');
    await page.locator('.profile-view').waitFor();
    const loaded = page.waitForResponse((res) =>
      res.url().includes('/v1/member_message_center/settings'),
    );
    await go('#/profile/settings/notifications');
    assert.equal((await (await loaded).json()).data.settings.receive_message, 0);
    await panel().locator('.settings-loading').waitFor({ state: 'detached' });
    assert.equal(await page.getByRole('switch', { name: '通知' }).isChecked(), false);
    await page.getByRole('switch', { name: '通知' }).click();
    await panel().locator('.settings-notice').waitFor();
    assert.equal(await page.getByRole('switch', { name: '通知' }).isChecked(), true);
  });

  it("lists filed reports with their state and the service's answer", async () => {
    await openSection('reports', '举报记录');
    const rows = panel().locator('.settings-row');
    assert.equal(await rows.count(), 3);
    const states = await rows.locator('.row-state').allInnerTexts();
    assert.deepEqual([...states].sort(), ['处理中', '已取消', '已处理'].sort());
    await panel().locator('.row-reply', { hasText: '已核实并下架相关内容' }).waitFor();
    assert.match(
      await rows.first().locator('.row-meta').innerText(),
      /^不当闲置商品 · \d{4}-\d\d-\d\d/,
    );
  });

  it("releases a block without asking and shows the seller's items in the market again", async () => {
    const listed = page.waitForResponse((res) =>
      res.url().includes('/v1/member_ugc_block/block_list'),
    );
    await openSection('blocks', '屏蔽管理');
    const blocks = (await (await listed).json()).data.block_list;
    assert.ok(blocks.length >= 1);
    const block = blocks[0];
    const itemId = block.content_id;
    const title = block.target_content_title;

    // Hidden from this member in the market while blocked.
    const market = async () => {
      await go('#/');
      const input = page.locator('.search-field input').first();
      await input.waitFor();
      const reply = page.waitForResponse(
        (res) =>
          res.url().includes('/v1/used_home/items_list') &&
          new URL(res.url()).searchParams.get('keyword') === title,
      );
      await input.fill(title);
      const items = (await (await reply).json()).data.items_list.map((item) =>
        String(item.items_id),
      );
      await page.locator('.item-list .market-card').first().waitFor();
      return items;
    };
    assert.ok(!(await market()).includes(itemId));
    assert.equal(await page.locator(`.market-card[data-item-id="${itemId}"]`).count(), 0);

    await go('#/profile/settings/blocks');
    await panel().locator('.settings-loading').waitFor({ state: 'detached' });
    const row = panel().locator(`.settings-row[data-block="${block.block_id}"]`);
    page.once('dialog', () => assert.fail('releasing asks no confirmation'));
    await row.getByRole('button', { name: '解除屏蔽' }).click();
    await row.waitFor({ state: 'detached' });

    assert.ok((await market()).includes(itemId));
    await page.locator(`.market-card[data-item-id="${itemId}"]`).waitFor();
  });

  it('sends trimmed feedback and empties the field', async () => {
    await go('#/profile/settings/support');
    const field = panel().locator('textarea[name="feedback"]');
    const send = panel().getByRole('button', { name: '提交反馈' });
    await field.fill('    ');
    assert.equal(await send.isDisabled(), true);
    await field.fill('  希望社区页面可以按小区筛选。  ');
    const reply = page.waitForResponse((res) =>
      res.url().includes('/v1/member_feedback/feedback_add'),
    );
    await send.click();
    assert.equal((await (await reply).json()).code, 0);
    await panel().locator('.settings-notice', { hasText: '反馈已提交。' }).waitFor();
    assert.equal(await field.inputValue(), '');
    const body = new URLSearchParams(
      sent.filter((call) => call.path === '/v1/member_feedback/feedback_add').at(-1).body,
    );
    assert.equal(body.get('feedback'), '希望社区页面可以按小区筛选。');
  });

  it('opens the terms in a new window in the active language', async () => {
    await go('#/profile/settings/terms');
    const popup = page.waitForEvent('popup');
    await panel()
      .getByRole('button', { name: /服务协议/ })
      .click();
    const doc = await popup;
    await doc.waitForLoadState();
    assert.equal(doc.url(), `${DEV_ORIGIN}/v1/document/service?format=html&lang=zh`);
    await doc.locator('h1', { hasText: '沃岚服务协议' }).waitFor();
    // Opened without an opener.
    assert.equal(await doc.evaluate(() => window.opener), null);
    await doc.close();
  });
});
