// The second-hand market in a plain browser against the dev service.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, it } from 'node:test';
import { expectInView, launchBrowser, signInBySms, switchLocale } from './browser.mjs';
import { DEV_ORIGIN, devJson } from './devService.mjs';

function apiCalls(page) {
  const calls = [];
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.pathname.startsWith('/v1/'))
      calls.push({ path: url.pathname, query: url.searchParams, body: request.postData() ?? '' });
  });
  return {
    of: (path) => calls.filter((call) => call.path === path),
    last: (path) => calls.filter((call) => call.path === path).at(-1),
    clear: () => calls.splice(0),
  };
}

async function cardIds(page) {
  return page
    .locator('.item-list .market-card')
    .evaluateAll((cards) => cards.map((card) => card.dataset.itemId));
}

/** Waits until the cards show the list of the given items_list reply. */
async function showsReply(page, replyPromise) {
  const reply = await (await replyPromise).json();
  const ids = reply.data.items_list.map((item) => String(item.items_id));
  await page.waitForFunction(
    (expected) =>
      [...document.querySelectorAll('.item-list .market-card')]
        .map((card) => card.dataset.itemId)
        .join() === expected.join(),
    ids,
  );
  return ids;
}

function priceOf(text) {
  return Number(text.replace(/[^\d.]/g, ''));
}

describe('market', () => {
  let browser;
  let page;
  let api;

  before(async () => {
    browser = await launchBrowser();
    page = await browser.context.newPage();
    api = apiCalls(page);
    await signInBySms(page, '13800000001');
    await page.locator('nav a[href="#/"]').first().click();
    await page.locator('.item-list .market-card').first().waitFor();
  });
  after(async () => {
    await browser?.close();
  });
  afterEach(async (t) => {
    // Leaves a picture of the page behind when a step fails.
    if (process.env.VORLANE_E2E_SHOTS && page && t.passed === false) {
      await page.screenshot({
        path: `${process.env.VORLANE_E2E_SHOTS}/${t.name.replace(/\W+/g, '-')}.png`,
      });
    }
  });

  const list = () => page.locator('.market-list-pane');
  const detail = () => page.locator('.market-detail-pane');
  const dialog = () => page.locator('.action-dialog');

  async function sellersOf(ids) {
    const sellers = new Map();
    for (const id of ids) {
      const reply = await devJson('GET', `/v1/used_home/items_detail?items_id=${id}`);
      sellers.set(id, String(reply.data.store_info.member_id));
    }
    return sellers;
  }

  /** Selects the first card from `start` on whose seller is not the signed-in member 1. */
  async function selectOthersItem(start) {
    const ids = await cardIds(page);
    for (const itemId of ids.slice(start)) {
      const reply = await devJson('GET', `/v1/used_home/items_detail?items_id=${itemId}`);
      const sellerId = String(reply.data.store_info.member_id);
      if (sellerId === '1') continue;
      await page.locator(`.item-list .market-card[data-item-id="${itemId}"]`).click();
      await page.locator(`.market-card.selected[data-item-id="${itemId}"]`).waitFor();
      await page.waitForFunction(
        () => !document.querySelector('.market-detail-pane[aria-busy="true"]'),
      );
      return { itemId, sellerId };
    }
    throw new Error('no item of another seller is listed');
  }

  it('lists the first page with its count, marks favourites and opens the first item', async () => {
    assert.equal((await cardIds(page)).length, 30);
    assert.equal(await list().locator('.market-count').innerText(), '30件商品');
    const first = page.locator('.item-list .market-card').first();
    assert.match(await first.getAttribute('class'), /selected/);
    await detail()
      .locator('.market-detail-title', {
        hasText: await first.locator('.market-card-title').innerText(),
      })
      .waitFor();
    const check = api
      .of('/v1/member_favorites/favorites_check')
      .find((call) => call.body.includes('%2C'));
    assert.ok(check, 'favourite marks of the page are requested once when signed in');
    assert.equal(new URLSearchParams(check.body).get('items_ids'), (await cardIds(page)).join(','));
    const listCall = api.last('/v1/used_home/items_list');
    assert.equal(listCall.query.get('content_lang'), 'zh');
    assert.equal(listCall.query.get('sale_scene'), 'personal_used');
  });

  it('loads the next page when the list is scrolled near its end, merging by id', async () => {
    const area = list().locator('.market-list-area');
    await area.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await page.waitForFunction(
      () => document.querySelectorAll('.item-list .market-card').length > 30,
    );
    const ids = await cardIds(page);
    assert.equal(new Set(ids).size, ids.length);
    assert.equal(api.last('/v1/used_home/items_list').query.get('curpage'), '2');
    assert.equal(await list().locator('.market-count').innerText(), `${ids.length}件商品`);
    // The button does the same.
    const more = list().locator('button.load-more');
    if (await more.isVisible()) {
      // A plain click: scrolling the button into view would page by scrolling instead.
      await more.evaluate((button) => button.click());
      await page.waitForFunction(
        (n) => document.querySelectorAll('.item-list .market-card').length > n,
        ids.length,
      );
      assert.equal(api.last('/v1/used_home/items_list').query.get('curpage'), '3');
    }
  });

  it('sorts by price in both directions', async () => {
    const sort = list().getByLabel('商品排序');
    for (const [value, ordered] of [
      ['price_asc', (a, b) => a <= b],
      ['price_desc', (a, b) => a >= b],
    ]) {
      const reply = page.waitForResponse((r) => r.url().includes(`sort=${value}`));
      await sort.selectOption(value);
      await showsReply(page, reply);
      const prices = (await list().locator('.market-card-price').allInnerTexts()).map(priceOf);
      assert.ok(
        prices.every((p, i) => i === 0 || ordered(prices[i - 1], p)),
        `${value}: ${prices}`,
      );
    }
    const reply = page.waitForResponse((r) => r.url().includes('sort=latest'));
    await sort.selectOption('latest');
    await reply;
  });

  it('filters by category and ignores a click on the active chip', async () => {
    const chips = list().locator('.category-chip');
    const filtered = page.waitForResponse((r) => r.url().includes('gc_id='));
    await chips.nth(1).click();
    await filtered;
    assert.match(await chips.nth(1).getAttribute('class'), /active/);
    const calls = api.of('/v1/used_home/items_list').length;
    await chips.nth(1).click();
    await page.waitForTimeout(300);
    assert.equal(api.of('/v1/used_home/items_list').length, calls);
    const all = page.waitForResponse(
      (r) => r.url().includes('items_list') && !r.url().includes('gc_id='),
    );
    await chips.first().click();
    await all;
    await list().locator('.market-category-toggle').click();
    assert.match(await list().locator('.category-chips').getAttribute('class'), /expanded/);
    assert.equal(
      await list().locator('.market-category-toggle').getAttribute('aria-label'),
      '收起分类',
    );
  });

  it('searches after a pause, keeps the history and offers recommendations', async () => {
    const input = list().locator('.search-field input');
    await input.click();
    const typed = page.waitForResponse(
      (r) => r.url().includes('items_list') && r.url().includes('keyword='),
    );
    await input.fill('  冰箱  ');
    await typed;
    assert.equal(api.last('/v1/used_home/items_list').query.get('keyword'), '冰箱');
    await input.press('Enter');
    await page.waitForFunction(
      () =>
        JSON.parse(localStorage.getItem('vorlane.search.history.market-zh-Hans') ?? '[]')[0] ===
        '冰箱',
    );
    await input.blur();
    await input.click();
    const panel = list().locator('.search-suggestions');
    await panel.locator('.search-history .search-chip-keyword', { hasText: '冰箱' }).waitFor();
    // A recommendation already in the history is not offered again.
    assert.equal(
      await panel.locator('.search-recommended button', { hasText: /^冰箱$/ }).count(),
      0,
    );
    const picked = page.waitForResponse((r) =>
      r.url().includes('keyword=' + encodeURIComponent('自行车')),
    );
    await panel.locator('.search-recommended button', { hasText: '自行车' }).click();
    await picked;
    assert.equal(await input.inputValue(), '自行车');
    assert.deepEqual(
      await page.evaluate(() =>
        JSON.parse(localStorage.getItem('vorlane.search.history.market-zh-Hans')),
      ),
      ['自行车', '冰箱'],
    );
    const cleared = page.waitForResponse(
      (r) => r.url().includes('items_list') && !r.url().includes('keyword='),
    );
    await input.fill('');
    await cleared;
    await list()
      .locator('.market-count', { hasText: /^30件商品$/ })
      .waitFor();
  });

  it('opens an item in the detail pane and toggles its favourite', async () => {
    const card = page.locator('.item-list .market-card').nth(2);
    const title = await card.locator('.market-card-title').innerText();
    await card.click();
    await detail().locator('.market-detail-title', { hasText: title }).waitFor();
    await page.waitForFunction(
      () => !document.querySelector('.market-detail-pane[aria-busy="true"]'),
    );
    const heart = detail().locator('button.favorite-button:not(.share-button)');
    const stats = detail().locator('.market-detail-stats span').first();
    const before = Number((await stats.innerText()).replace(/\D/g, ''));
    const wasActive = /active/.test(await heart.getAttribute('class'));
    // A window of ordinary height: the notice must not land below the fold of the pane.
    await page.setViewportSize({ width: 1280, height: 720 });
    await heart.click();
    await expectInView(
      detail().locator('.inline-notice', { hasText: wasActive ? '已取消收藏。' : '已加入收藏。' }),
    );
    assert.equal(/active/.test(await heart.getAttribute('class')), !wasActive);
    assert.equal(
      Number((await stats.innerText()).replace(/\D/g, '')),
      Math.max(0, before + (wasActive ? -1 : 1)),
    );
    assert.equal(await dialog().count(), 0);
    await heart.click();
    await expectInView(
      detail().locator('.inline-notice', { hasText: wasActive ? '已加入收藏。' : '已取消收藏。' }),
    );
    await page.setViewportSize({ width: 1280, height: 860 });
  });

  it('shares the item link through the browser clipboard', async () => {
    await browser.context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await detail().locator('button.share-button').click();
    await page.getByRole('alertdialog', { name: '提示' }).waitFor();
    assert.equal(await dialog().locator('.action-dialog-message').innerText(), '商品链接已复制。');
    const link = await page.evaluate(() => navigator.clipboard.readText());
    const id = await page.locator('.market-card.selected').getAttribute('data-item-id');
    assert.equal(link, `${DEV_ORIGIN}/shop/index.php?_Action=items&_Method=detail&items_id=${id}`);
    await dialog().getByRole('button', { name: '关闭' }).click();
    await dialog().waitFor({ state: 'detached' });
  });

  it('reports the item after confirmation', async () => {
    await detail().getByRole('button', { name: '举报' }).click();
    const confirm = page.getByRole('dialog', { name: '请确认' });
    await confirm.locator('text=是否向平台举报该商品？').waitFor();
    await confirm.getByRole('button', { name: '确认' }).click();
    await page.getByRole('alertdialog', { name: '提示' }).locator('text=举报已提交。').waitFor();
    const sent = new URLSearchParams(api.last('/v1/member_inform/inform_add').body);
    assert.equal(sent.get('action_type'), 'report');
    assert.equal(sent.get('reason'), '不当闲置商品');
    assert.equal(sent.get('route'), `/items/${sent.get('content_id')}`);
    await dialog().getByRole('button', { name: '关闭' }).click();
  });

  it('a cancelled confirmation sends nothing', async () => {
    await selectOthersItem(3);
    const before = api.of('/v1/member_ugc_block/block_add').length;
    await detail().getByRole('button', { name: '屏蔽卖家' }).click();
    await page
      .getByRole('dialog', { name: '请确认' })
      .getByRole('button', { name: '取消' })
      .click();
    await dialog().waitFor({ state: 'detached' });
    assert.equal(api.of('/v1/member_ugc_block/block_add').length, before);
  });

  it('blocks a seller and removes every item of theirs', async () => {
    const { itemId: blockedItem, sellerId } = await selectOthersItem(5);
    const sellers = await sellersOf(await cardIds(page));
    const theirs = [...sellers].filter(([, seller]) => seller === sellerId).map(([id]) => id);
    await detail().getByRole('button', { name: '屏蔽卖家' }).click();
    await page
      .getByRole('dialog', { name: '请确认' })
      .getByRole('button', { name: '确认' })
      .click();
    await page.getByRole('alertdialog', { name: '提示' }).locator('text=已屏蔽该卖家。').waitFor();
    const sent = new URLSearchParams(api.last('/v1/member_ugc_block/block_add').body);
    assert.equal(sent.get('content_id'), blockedItem);
    assert.equal(sent.get('block_state'), '1');
    assert.equal(sent.get('target_author_id'), sellerId);
    const left = await cardIds(page);
    assert.ok(theirs.includes(blockedItem));
    assert.deepEqual(
      left,
      [...sellers.keys()].filter((id) => !theirs.includes(id)),
    );
    await dialog().getByRole('button', { name: '关闭' }).click();
    // The first remaining item is selected; a reload no longer lists the seller.
    assert.equal(await page.locator('.market-card.selected').count(), 1);
    await list().locator('.channel-refresh-button').click();
    await list()
      .locator('.market-count', { hasText: /^30件商品$/ })
      .waitFor();
    assert.ok(!(await cardIds(page)).includes(blockedItem));
  });

  it('hands the seller over to the message centre for a chat', async () => {
    const { itemId, sellerId } = await selectOthersItem(12);
    const title = await detail().locator('.market-detail-title').innerText();
    // The message centre takes the hand-off as soon as it has loaded, so what the market wrote is
    // kept as it is written rather than read back from the storage afterwards.
    await page.evaluate(() => {
      const write = Storage.prototype.setItem;
      window.writtenHandOffs = [];
      Storage.prototype.setItem = function (key, value) {
        if (this === sessionStorage && key === 'vorlane.chat.target')
          window.writtenHandOffs.push(String(value));
        return write.call(this, key, value);
      };
    });
    await detail().locator('.chat-button').click();
    await page.waitForURL(/#\/messages$/);
    const written = await page.waitForFunction(() => window.writtenHandOffs.at(0));
    const handOff = JSON.parse(await written.jsonValue());
    assert.equal(handOff.itemId, itemId);
    assert.equal(handOff.title, title);
    assert.equal(handOff.saleScene, 'personal_used');
    assert.equal(handOff.memberId, sellerId);
    assert.match(handOff.itemStatus, /^(available|reserved|sold)$/);
    // The message centre used it once: the chat about the item is open and the key is gone.
    await page.locator('.chat-workspace .chat-item', { hasText: title }).waitFor();
    assert.equal(await page.evaluate(() => sessionStorage.getItem('vorlane.chat.target')), null);
    assert.equal(await page.evaluate(() => window.writtenHandOffs.length), 1);
    await page.goBack();
    await page.locator('.item-list .market-card').first().waitFor();
  });

  it('switches to Korean and back, with its own texts, requests and search history', async () => {
    const korean = page.waitForResponse(
      (r) => r.url().includes('items_list') && r.url().includes('locale=ko'),
    );
    await switchLocale(page, 'ko');
    await page.locator('.market-heading h1', { hasText: '동네 중고거래' }).waitFor();
    await korean;
    assert.equal(api.last('/v1/used_home/items_list').query.get('content_lang'), 'ko');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'ko');
    await list()
      .locator('.market-count', { hasText: /개의 상품$/ })
      .waitFor();
    const input = list().locator('.search-field input');
    await input.click();
    const panel = list().locator('.search-suggestions');
    await panel.locator('.search-recommended button', { hasText: '자전거' }).waitFor();
    assert.equal(await panel.locator('.search-history').count(), 0);
    await input.press('Escape');

    // Books are listed in Chinese only: the Korean filter finds none, the retry without it does.
    const { data } = await devJson('GET', '/v1/used_home/index?locale=ko&lang=ko');
    const books = data.category_list.find((category) => String(category.gc_id) === '108');
    const retried = page.waitForResponse(
      (r) => r.url().includes('gc_id=108') && !r.url().includes('content_lang'),
    );
    await list().locator('.category-chip', { hasText: books.gc_name }).click();
    await showsReply(page, retried);
    const tries = api.of('/v1/used_home/items_list').slice(-2);
    assert.deepEqual(
      tries.map((call) => call.query.get('content_lang')),
      ['ko', null],
    );
    assert.ok((await cardIds(page)).length > 0);

    await switchLocale(page, 'zh-Hans');
    await page.locator('.market-heading h1', { hasText: '附近闲置交易' }).waitFor();
    await input.blur();
    await input.click();
    await panel.locator('.search-history .search-chip-keyword', { hasText: '自行车' }).waitFor();
    await input.press('Escape');
  });
});
