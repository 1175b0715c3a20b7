// The profile and the management of the member's own posts, in a plain browser against the dev service.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, it } from 'node:test';
import { launchBrowser, signInBySms } from './browser.mjs';

const DEMO_PHONE = '13800000001';
const FOUR_HOURS = 4 * 3600;

describe('profile', () => {
  let browser;
  let page;
  let summary;

  before(async () => {
    browser = await launchBrowser();
    page = await browser.context.newPage();
    const reply = page.waitForResponse((res) => res.url().includes('/v1/member_index/index'));
    await signInBySms(page, DEMO_PHONE);
    summary = (await (await reply).json()).data.member_info;
  });
  after(async () => {
    await browser?.close();
  });
  afterEach(async (t) => {
    if (process.env.VORLANE_E2E_SHOTS && page && t.passed === false) {
      await page.screenshot({
        path: `${process.env.VORLANE_E2E_SHOTS}/profile-${t.name.replace(/\W+/g, '-')}.png`,
      });
    }
  });

  const counter = (mode) =>
    page.locator(`.profile-counters .counter[data-mode="${mode}"] .counter-value`);
  const posts = () => page.locator('.my-post-card');
  const card = (key) => page.locator(`.my-post-card[data-key="${key}"]`);
  const notice = () => page.locator('.posts-notice');

  async function go(hash) {
    await page.evaluate((next) => {
      location.hash = next;
    }, hash);
  }

  /** Opens my posts anew (views are not kept alive) and gives the item list the page read. */
  async function reloadPosts() {
    await go('#/profile');
    await page.locator('.profile-view').waitFor();
    const reply = page.waitForResponse((res) =>
      res.url().includes('/v1/member_personal_store/used_list'),
    );
    await go('#/profile/posts');
    const items = (await (await reply).json()).data.items_list;
    await posts().first().waitFor();
    return items;
  }

  it("shows the demo member's card and figures", async () => {
    await page.locator('.profile-name', { hasText: '金美兰' }).waitFor();
    assert.equal(await page.locator('.profile-user-line').textContent(), 'jinmeilan · ID 1');
    assert.equal(summary.available_predeposit, '1234.50');
    await page.waitForFunction(() =>
      document
        .querySelector('.counter[data-mode="balance"] .counter-value')
        ?.textContent.includes('1,234.5'),
    );
    assert.match(await counter('balance').textContent(), /¥\s?1,234\.50/);
    assert.equal(await counter('points').textContent(), '860');
    assert.equal(await counter('favorites').textContent(), String(summary.favorites_all));
    assert.ok(summary.favorites_all > 0);
    const avatar = page.locator('.profile-avatar img');
    await page.waitForFunction(
      () => document.querySelector('.profile-avatar img')?.naturalWidth > 0,
    );
    assert.ok((await avatar.evaluate((img) => img.naturalWidth)) > 0);
  });

  it('opens the member tools in the mode of each counter and the orders by state', async () => {
    for (const mode of ['balance', 'points', 'vouchers', 'favorites', 'friends']) {
      await page.locator(`.counter[data-mode="${mode}"]`).click();
      await page.locator(`.member-tools-dialog[data-mode="${mode}"]`).waitFor();
      await page.keyboard.press('Escape');
      await page.locator('.member-tools-dialog').waitFor({ state: 'detached' });
    }
    await page.locator('.order-tile[data-state="2"]').click();
    await page.waitForURL(/#\/orders\?state=2$/);
    await page.goBack();
    await page.locator('.menu-trigger').click();
    await page.locator('.menu-list a', { hasText: '收货地址管理' }).click();
    await page.waitForURL(/#\/profile\/settings\/addresses$/);
    await page.goBack();
    await page.locator('.post-tile[data-kind="used"]').click();
    await page.waitForURL(/#\/profile\/posts$/);
  });

  it('draws every post button as its icon beside its label, 查看 too', async () => {
    await reloadPosts();
    const shapes = await posts()
      .first()
      .locator('.post-action')
      .evaluateAll((buttons) =>
        buttons.map((button) => {
          const icon = button.querySelector('svg').getBoundingClientRect();
          const label = button.querySelector('span').getBoundingClientRect();
          return {
            label: button.textContent.trim(),
            icon: [Math.round(icon.width), Math.round(icon.height)],
            height: Math.round(button.getBoundingClientRect().height),
            beside:
              icon.right <= label.left &&
              Math.abs(icon.top + icon.height / 2 - (label.top + label.height / 2)) < 3,
          };
        }),
      );
    assert.ok(
      shapes.some((shape) => shape.label === '查看'),
      JSON.stringify(shapes),
    );
    for (const shape of shapes) {
      assert.deepEqual(
        { ...shape, label: undefined },
        { label: undefined, icon: [15, 15], height: 32, beside: true },
        shape.label,
      );
    }
  });

  it("changes an item's trade status", async () => {
    const items = await reloadPosts();
    const target = items.find((item) => item.personal_trade_status === 'available');
    assert.ok(target, 'the demo member has an item for sale');
    const row = card(`used-${target.items_id}`);
    await row.locator('select').selectOption('reserved');
    await notice().filter({ hasText: '交易状态已更新。' }).waitFor();
    await row.locator('.post-status', { hasText: '已预订' }).waitFor();
    assert.equal(await row.locator('.post-action.bump').count(), 0);
    await row.locator('select').selectOption('available');
    await row.locator('.post-status', { hasText: '出售中' }).waitFor();
  });

  it('bumps an item, then shows the cool-down without calling the service', async () => {
    const items = await reloadPosts();
    const now = Math.floor(Date.now() / 1000);
    const target = items.find(
      (item) =>
        item.personal_trade_status === 'available' && Number(item.sort_time) + FOUR_HOURS < now,
    );
    assert.ok(target, 'an item that may be bumped');
    const row = card(`used-${target.items_id}`);
    assert.equal(await row.locator('.bump-wait').count(), 0);
    await row.locator('.post-action.bump').click();
    await notice().filter({ hasText: '内容已擦亮并移至最新位置。' }).waitFor();
    // The bumped item now leads the list, with the whole wait on its button.
    assert.equal(await posts().first().getAttribute('data-key'), `used-${target.items_id}`);
    assert.match(await row.locator('.bump-wait').textContent(), /^(3小时59分钟|4小时)$/);

    let calls = 0;
    page.on('request', (req) => {
      if (req.url().includes('/bump_items')) calls++;
    });
    await row.locator('.post-action.bump').click();
    await notice()
      .filter({ hasText: /^(3小时59分钟|4小时)后可以再次擦亮。$/ })
      .waitFor();
    assert.equal(calls, 0);
  });

  it('edits an item and the market shows the new price and title', async () => {
    const items = await reloadPosts();
    const target = items.find((item) => item.personal_trade_status === 'available');
    const row = card(`used-${target.items_id}`);
    await row.locator('.post-action.edit').click();
    const dialog = page.locator('.post-edit-dialog');
    await dialog.waitFor();
    await page.waitForFunction(
      () => document.querySelector('.post-edit-dialog select[name="region"]')?.value,
    );
    await dialog.locator('input[name="title"]').fill('九成新 折叠自行车');
    await dialog.locator('input[name="price"]').fill('888');
    await dialog.locator('select[name="region"]').selectOption({ label: '龙井' });
    assert.equal(await dialog.locator('.location-line').textContent(), '吉林 延边 龙井');
    await dialog.locator('button[type="submit"]').click();
    await dialog.waitFor({ state: 'detached' });
    await notice().filter({ hasText: '发布内容已保存。' }).waitFor();
    await row.locator('.post-title', { hasText: '九成新 折叠自行车' }).waitFor();

    await row.locator('.post-action.view').click();
    await page.waitForURL(/#\/$/);
    const detail = page.locator('.market-detail-pane');
    await detail.locator('.market-detail-title', { hasText: '九成新 折叠自行车' }).waitFor();
    assert.match(await detail.locator('.market-detail-price').textContent(), /¥\s?888$/);
  });

  it('refuses an incomplete edit with the required text', async () => {
    await reloadPosts();
    await posts().first().locator('.post-action.edit').click();
    const dialog = page.locator('.post-edit-dialog');
    await dialog.locator('input[name="title"]').fill('   ');
    await dialog.locator('button[type="submit"]').click();
    await page.locator('.posts-error', { hasText: '请完整填写标题、正文与地区。' }).waitFor();
    await dialog.locator('.secondary-button').click();
    await dialog.waitFor({ state: 'detached' });
  });

  it('deletes a community post after confirmation and it stays gone', async () => {
    await reloadPosts();
    await page.locator('.posts-tab[data-tab="community"]').click();
    const first = posts().first();
    const key = await first.getAttribute('data-key');
    const title = await first.locator('.post-title').textContent();
    let asked = '';
    page.once('dialog', async (dialog) => {
      asked = dialog.message();
      await dialog.accept();
    });
    await first.locator('.post-action.delete').click();
    await notice().filter({ hasText: '发布内容已删除。' }).waitFor();
    assert.equal(asked, '确定删除这条社区发布吗？');
    assert.equal(await card(key).count(), 0);
    await reloadPosts();
    await page.locator('.posts-tab[data-tab="community"]').click();
    await posts().first().waitFor();
    assert.equal(await page.locator('.my-post-card .post-title', { hasText: title }).count(), 0);
  });

  it('opens a local-life post in the community, then deletes it from the feed', async () => {
    await reloadPosts();
    await page.locator('.posts-tab[data-tab="community"]').click();
    const row = page.locator('.my-post-card[data-key^="life-"]').first();
    const key = await row.getAttribute('data-key');
    const id = key.slice('life-'.length);
    const title = await row.locator('.post-title').textContent();

    await row.locator('.post-action.view').click();
    await page.waitForURL(/#\/community$/);
    await page.locator(`.post-card[data-post-id="${id}"]`).waitFor();

    await reloadPosts();
    await page.locator('.posts-tab[data-tab="community"]').click();
    page.once('dialog', (dialog) => dialog.accept());
    await card(key).locator('.post-action.delete').click();
    await notice().filter({ hasText: '发布内容已删除。' }).waitFor();

    // The same search the view hand-off makes now finds nothing of it.
    const searched = page.waitForResponse(
      (res) =>
        res.url().includes('/v1/neighborhood_hub/section_feed') && res.url().includes('keyword='),
    );
    await page.evaluate((query) => sessionStorage.setItem('vorlane.community.query', query), title);
    await go('#/community');
    const reply = await (await searched).json();
    assert.ok(reply.data.lists.every((post) => String(post.article_id) !== id));
    assert.equal(await page.locator(`.post-card[data-post-id="${id}"]`).count(), 0);
  });

  it('signs out from the menu and shows the sign-in panel under the header', async () => {
    await go('#/profile');
    await page.locator('.profile-name').waitFor();
    await page.locator('.menu-trigger').click();
    await page.locator('.menu-list .sign-out').click();
    await page.locator('form.login-panel').waitFor();
    assert.equal(await page.locator('.profile-card').count(), 0);
    assert.equal(await page.locator('.view-title', { hasText: '我的' }).count(), 1);
    await go('#/profile/posts');
    await page.locator('.my-posts-view form.login-panel').waitFor();
    assert.equal(await posts().count(), 0);
  });
});
