// The neighbourhood feed in a plain browser against the dev service.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, it } from 'node:test';
import { launchBrowser, PAGE_URL, signInBySms, switchLocale } from './browser.mjs';

function feedCalls(page) {
  const calls = [];
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.pathname.startsWith('/v1/'))
      calls.push({ path: url.pathname, query: url.searchParams, body: request.postData() ?? '' });
  });
  return {
    of: (path) => calls.filter((call) => call.path === path),
    last: (path) => calls.filter((call) => call.path === path).at(-1),
  };
}

async function cardIds(page) {
  return page
    .locator('.feed-list .post-card')
    .evaluateAll((cards) => cards.map((card) => card.dataset.postId));
}

/** Waits until the cards show the posts of the given section_feed reply. */
async function showsReply(page, replyPromise) {
  const reply = await (await replyPromise).json();
  const ids = reply.data.lists.map((post) => String(post.article_id));
  await page.waitForFunction(
    (expected) =>
      [...document.querySelectorAll('.feed-list .post-card')]
        .map((card) => card.dataset.postId)
        .join() === expected.join(),
    ids,
  );
  return ids;
}

const isFeed = (r) => r.url().includes('/v1/neighborhood_hub/section_feed');

describe('community', () => {
  let browser;
  let page;
  let api;

  before(async () => {
    browser = await launchBrowser();
    page = await browser.context.newPage();
    api = feedCalls(page);
  });
  after(async () => {
    await browser?.close();
  });
  afterEach(async (t) => {
    if (process.env.VORLANE_E2E_SHOTS && page && t.passed === false) {
      await page.screenshot({
        path: `${process.env.VORLANE_E2E_SHOTS}/${t.name.replace(/\W+/g, '-')}.png`,
      });
    }
  });

  const feed = () => page.locator('.community-feed-pane');
  const detail = () => page.locator('.community-detail-pane');
  const notBusy = () =>
    page.waitForFunction(() => !document.querySelector('.community-detail-pane[aria-busy="true"]'));

  it('reads the feed without a session: cards, count, chips and the first post in full', async () => {
    const first = page.waitForResponse(isFeed);
    await page.goto(`${PAGE_URL}/#/community`);
    const ids = await showsReply(page, first);
    assert.equal(ids.length, 30);
    assert.equal(await feed().locator('.community-count').innerText(), '共 30 条');
    assert.equal(api.last('/v1/neighborhood_hub/section_feed').query.get('content_lang'), 'zh');
    const chips = feed().locator('.category-chip');
    assert.equal(await chips.first().innerText(), '全部');
    assert.ok((await chips.count()) > 6);
    await detail().locator('.detail-title').waitFor();
    await notBusy();
    assert.equal(await page.locator('.post-card.selected').getAttribute('data-post-id'), ids[0]);
    // Without a session the like and the comment field are disabled.
    assert.equal(await detail().locator('.like-button').isDisabled(), true);
    assert.equal(await detail().locator('.comment-input').getAttribute('placeholder'), '需要登录');
    // Covers have loaded.
    const cover = feed().locator('.post-card-cover').first();
    await cover.waitFor();
    await page.waitForFunction(() => document.querySelector('.post-card-cover')?.naturalWidth > 0);
    assert.ok((await cover.getAttribute('src')).startsWith('https://'));
  });

  it('pages on scroll and with the button, merging by id', async () => {
    const area = feed().locator('.community-feed-area');
    await area.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await page.waitForFunction(
      () => document.querySelectorAll('.feed-list .post-card').length > 30,
    );
    let ids = await cardIds(page);
    assert.equal(new Set(ids).size, ids.length);
    assert.equal(api.last('/v1/neighborhood_hub/section_feed').query.get('curpage'), '2');
    assert.equal(await feed().locator('.community-count').innerText(), `共 ${ids.length} 条`);
    const more = feed().locator('button.load-more');
    if (await more.isVisible()) {
      await more.evaluate((button) => button.click());
      await page.waitForFunction(
        (n) => document.querySelectorAll('.feed-list .post-card').length > n,
        ids.length,
      );
      ids = await cardIds(page);
      assert.equal(new Set(ids).size, ids.length);
    }
  });

  it('filters by category, keeps the chips and expands the chip row', async () => {
    const chips = feed().locator('.category-chip');
    const name = await chips.nth(3).innerText();
    const filtered = page.waitForResponse((r) => isFeed(r) && r.url().includes('class_id='));
    await chips.nth(3).click();
    await showsReply(page, filtered);
    assert.match(await chips.nth(3).getAttribute('class'), /active/);
    // The filtered reply carries no categories; the chips stay.
    assert.equal(await chips.nth(3).innerText(), name);
    for (const label of await feed().locator('.post-card-class').allInnerTexts()) {
      assert.equal(label, name);
    }
    const toggle = feed().locator('.category-toggle');
    assert.equal(await toggle.getAttribute('aria-label'), '展开全部分类');
    await toggle.click();
    assert.equal(await toggle.getAttribute('aria-expanded'), 'true');
    assert.equal(await toggle.getAttribute('aria-label'), '收起分类');
    const all = page.waitForResponse((r) => isFeed(r) && !r.url().includes('class_id='));
    await chips.first().click();
    await showsReply(page, all);
  });

  it('searches after the pause and at once on Enter', async () => {
    const input = feed().locator('.search-field input');
    const typed = page.waitForResponse((r) => isFeed(r) && r.url().includes('keyword='));
    await input.fill(' 冷面 ');
    await showsReply(page, typed);
    assert.equal(api.last('/v1/neighborhood_hub/section_feed').query.get('keyword'), '冷面');
    for (const title of await feed().locator('.post-card-title').allInnerTexts()) {
      assert.match(title, /冷面/);
    }
    const nothing = page.waitForResponse((r) => isFeed(r) && r.url().includes('keyword='));
    await input.fill('没有这种东西');
    await input.press('Enter');
    await nothing;
    await feed().locator('.feed-empty', { hasText: '暂无相关内容。' }).waitFor();
    assert.equal(
      await detail().locator('.detail-hint').innerText(),
      '选择一条动态后可在这里查看详情。',
    );
    const cleared = page.waitForResponse((r) => isFeed(r) && !r.url().includes('keyword='));
    await input.fill('');
    await showsReply(page, cleared);
  });

  it('masks phone numbers and shows 50 of a long thread', async () => {
    // The long thread is among the older posts; find it through the service's own order.
    const input = feed().locator('.search-field input');
    const found = page.waitForResponse((r) => isFeed(r) && r.url().includes('keyword='));
    await input.fill('家电维修');
    await input.press('Enter');
    await showsReply(page, found);
    await notBusy();
    const body = await detail().locator('.detail-body').innerText();
    assert.match(body, /139\*\*\*\*1201/);
    assert.doesNotMatch(body, /13904331201/);

    const thread = page.waitForResponse((r) => isFeed(r) && r.url().includes('keyword='));
    await input.fill('冷面');
    await input.press('Enter');
    await showsReply(page, thread);
    for (const card of await page.locator('.feed-list .post-card').all()) {
      await card.click();
      await notBusy();
      if ((await detail().locator('.comment-row').count()) === 50) break;
    }
    assert.equal(await detail().locator('.comment-row').count(), 50);
    assert.match(await detail().locator('.comment-count').innerText(), /评论\s*50/);
  });

  it('likes and unlikes, then comments, once signed in', async () => {
    await signInBySms(page, '13800000001');
    const loaded = page.waitForResponse(isFeed);
    await page.goto(`${PAGE_URL}/#/community`);
    await showsReply(page, loaded);
    await page.locator('.feed-list .post-card').nth(1).click();
    await notBusy();
    const like = detail().locator('.like-button');
    assert.equal(await like.isDisabled(), false);
    const count = async () => Number((await like.innerText()).replace(/\D/g, ''));
    const before = await count();
    const wasLiked = (await like.getAttribute('aria-pressed')) === 'true';
    await like.click();
    await page.waitForFunction(
      (pressed) =>
        document.querySelector('.like-button')?.getAttribute('aria-pressed') === String(pressed),
      !wasLiked,
    );
    assert.equal(await count(), Math.max(0, before + (wasLiked ? -1 : 1)));
    await like.click();
    await page.waitForFunction(
      (pressed) =>
        document.querySelector('.like-button')?.getAttribute('aria-pressed') === String(pressed),
      wasLiked,
    );
    assert.equal(await count(), before);
    const sent = JSON.parse(api.last('/v1/member_neighborhood_hub/toggle_like').body);
    assert.equal(sent.params.target_type, 'life');
    assert.equal(typeof sent.params.target_id, 'number');

    const input = detail().locator('.comment-input');
    assert.equal(await input.getAttribute('placeholder'), '写下你的评论');
    const send = detail().locator('.comment-send');
    assert.equal(await send.isDisabled(), true);
    const text = `楼主好人 ${Date.now() % 100000}`;
    await input.fill(text);
    // Enter while an input method composes picks a candidate and sends nothing.
    await input.dispatchEvent('keydown', { key: 'Enter', keyCode: 229, isComposing: true });
    await page.waitForTimeout(200);
    assert.equal(api.of('/v1/member_neighborhood_hub/add_comment').length, 0);
    await input.press('Enter');
    await detail().locator('.comment-row', { hasText: text }).waitFor();
    assert.equal(await input.inputValue(), '');
    assert.equal(
      await detail().locator('.comment-row').first().locator('.comment-head strong').innerText(),
      '美兰',
    );
  });

  it('takes a handed-over keyword once and follows the language', async () => {
    const handed = page.waitForResponse((r) => isFeed(r) && r.url().includes('keyword='));
    await page.evaluate(() => sessionStorage.setItem('vorlane.community.query', '米肠'));
    await page.locator('nav a[href="#/"]').first().click();
    await page.locator('nav a[href="#/community"]').first().click();
    await showsReply(page, handed);
    assert.equal(await feed().locator('.search-field input').inputValue(), '米肠');
    assert.equal(
      await page.evaluate(() => sessionStorage.getItem('vorlane.community.query')),
      null,
    );

    const cleared = page.waitForResponse((r) => isFeed(r) && !r.url().includes('keyword='));
    await feed().locator('.search-field input').fill('');
    await showsReply(page, cleared);
    const korean = page.waitForResponse((r) => isFeed(r) && r.url().includes('content_lang=ko'));
    await switchLocale(page, 'ko');
    await feed().locator('h1', { hasText: '지역 커뮤니티' }).waitFor();
    await korean;
    await feed().locator('.feed-list .post-card').first().waitFor();
    // Korean-written posts only, in their own words.
    assert.match(await feed().locator('.post-card-title').first().innerText(), /[\uAC00-\uD7AF]/);
    await switchLocale(page, 'zh-Hans');
  });
});
