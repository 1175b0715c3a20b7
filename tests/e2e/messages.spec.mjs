// The message centre and chat in a plain browser; the other member answers through the simulator.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, it } from 'node:test';
import { launchBrowser, PAGE_URL, signInBySms, switchLocale } from './browser.mjs';
import { DEV_ORIGIN, devJson } from './devService.mjs';

const PULL_INTERVAL_MS = 3500;

describe('messages', () => {
  let browser;
  let page;

  before(async () => {
    browser = await launchBrowser();
    page = await browser.context.newPage();
    await signInBySms(page, '13800000001');
  });
  after(async () => {
    await browser?.close();
  });
  afterEach(async (t) => {
    if (process.env.VORLANE_E2E_SHOTS && page && t.passed === false) {
      await page.screenshot({
        path: `${process.env.VORLANE_E2E_SHOTS}/messages-${t.name.replace(/\W+/g, '-')}.png`,
      });
    }
  });

  const workspace = () => page.locator('.chat-workspace');

  /** Opens the message centre from another route, as the navigation does: a fresh view. */
  async function openMessages() {
    await page.goto(`${PAGE_URL}/#/profile`);
    await page.locator('nav a[href="#/messages"]').click();
    await page.locator('.message-category').first().waitFor();
    await page.waitForFunction(() => !document.querySelector('.messages-placeholder'));
  }

  /** The header's unread total, which the view reads from the service on each load. */
  async function headerTotal() {
    const text = await page.locator('.messages-subtitle').innerText();
    return Number(text.match(/\d+/)[0]);
  }

  /**
   * The badge is computed on sign-in and on a language switch (and is not polled); switching
   * there and back has the shell and the view read the service again. Resolves with the badge
   * once it agrees with the view's header.
   */
  async function recountedBadge() {
    await switchLocale(page, 'ko');
    await page.locator('.messages-subtitle', { hasText: '읽지 않은' }).waitFor();
    await switchLocale(page, 'zh-Hans');
    await page.locator('.messages-subtitle', { hasText: '条未读消息' }).waitFor();
    await page.waitForFunction(() => !document.querySelector('.messages-placeholder'));
    const total = await headerTotal();
    await page.waitForFunction(
      (expected) =>
        Number(document.querySelector('nav a[href="#/messages"] .badge')?.textContent ?? 0) ===
        expected,
      total,
    );
    return total;
  }

  /** Selects a market card whose seller is not member 1 and returns its item and seller. */
  async function selectOthersItem() {
    await page.goto(page.url().replace(/#.*$/, '#/'));
    await page.locator('.item-list .market-card').first().waitFor();
    const ids = await page
      .locator('.item-list .market-card')
      .evaluateAll((cards) => cards.map((card) => card.dataset.itemId));
    for (const itemId of ids.slice(3)) {
      const reply = await devJson('GET', `/v1/used_home/items_detail?items_id=${itemId}`);
      const sellerId = String(reply.data.store_info.member_id);
      if (sellerId === '1' || reply.data.items_info.personal_trade_status !== 'available') continue;
      await page.locator(`.item-list .market-card[data-item-id="${itemId}"]`).click();
      await page.locator(`.market-card.selected[data-item-id="${itemId}"]`).waitFor();
      await page.waitForFunction(
        () => !document.querySelector('.market-detail-pane[aria-busy="true"]'),
      );
      return { itemId, sellerId, title: await page.locator('.market-detail-title').innerText() };
    }
    throw new Error('no item of another seller is listed');
  }

  it('chats with a seller from a market item; the answer arrives within one pull interval', async () => {
    const { sellerId, title } = await selectOthersItem();
    await page.locator('.chat-button').click();
    await workspace().waitFor();
    assert.match(page.url(), /#\/messages$/);
    await workspace().locator('.chat-item', { hasText: title }).waitFor();

    const text = `你好，请问${Date.now() % 1000}号还在吗？`;
    await workspace().locator('textarea').fill(text);
    await workspace().locator('textarea').press('Enter');
    await workspace().locator('.chat-row.own .chat-text', { hasText: text }).waitFor();
    assert.equal(await workspace().locator('textarea').inputValue(), '');

    // The seller, played in the simulator, reads and answers.
    const app = await browser.context.newPage();
    await app.goto(`${DEV_ORIGIN}/app/chat?member=${sellerId}`);
    await app.locator('#conversations li.conversation', { hasText: title }).first().click();
    await app.locator('.bubble', { hasText: text }).waitFor();
    const answer = `在的，${Date.now() % 1000}点来吧`;
    await app.locator('#reply').fill(answer);
    const sentAt = Date.now();
    await app.locator('#send').click();
    await app.locator('.bubble.self', { hasText: answer }).waitFor();
    await workspace()
      .locator('.chat-row:not(.own) .chat-text', { hasText: answer })
      .waitFor({ timeout: PULL_INTERVAL_MS * 3 });
    const latency = Date.now() - sentAt;
    console.log(`answer on screen after ${latency} ms`);
    assert.ok(latency <= PULL_INTERVAL_MS + 1500, `answer took ${latency} ms`);
    // Each message once, in order.
    const texts = await workspace().locator('.chat-row .chat-text').allInnerTexts();
    assert.deepEqual(texts.slice(-2), [text, answer]);
    await app.close();
    // Back in the list, the conversation's row already shows the answer, without a refresh.
    await workspace().locator('.chat-back').click();
    await page.locator('.conversation-row small', { hasText: answer }).waitFor({ timeout: 1000 });
  });

  it('shows image messages as loaded pictures', async () => {
    await openMessages();
    const rows = page.locator('.conversation-row');
    await rows.first().waitFor();
    const count = await rows.count();
    for (let i = 0; i < count; i++) {
      await rows.nth(i).click();
      await workspace().waitFor();
      await page.waitForFunction(() => !document.querySelector('.chat-workspace .chat-note'));
      if (await workspace().locator('img.chat-picture').count()) break;
      await workspace().locator('.chat-back').click();
    }
    const picture = workspace().locator('img.chat-picture').first();
    await picture.waitFor();
    await page.waitForFunction(() => document.querySelector('img.chat-picture')?.naturalWidth > 0);
  });

  it('keeps the text when a send fails, and sends it on the next try', async () => {
    await openMessages();
    await page.locator('.conversation-row').first().click();
    await workspace().waitFor();
    await page.route('**/v1/member_chat/send_support_message', (route) =>
      route.fulfill({
        contentType: 'application/json',
        body: JSON.stringify({ code: 0, data: { sent: 0, m_id: 0 } }),
      }),
    );
    const text = '这条先失败';
    await workspace().locator('textarea').fill(text);
    await workspace().locator('.chat-send').click();
    await workspace().locator('.chat-error', { hasText: '消息发送失败。' }).waitFor();
    assert.equal(await workspace().locator('textarea').inputValue(), text);
    assert.equal(await workspace().locator('.chat-row .chat-text', { hasText: text }).count(), 0);

    await page.unroute('**/v1/member_chat/send_support_message');
    await workspace().locator('.chat-send').click();
    await workspace().locator('.chat-row.own .chat-text', { hasText: text }).waitFor();
    assert.equal(await workspace().locator('textarea').inputValue(), '');
    assert.equal(await workspace().locator('.chat-error').count(), 0);
  });

  it('raises the badge for a posted notice and lowers it after reading', async () => {
    await openMessages();
    const before = await recountedBadge();
    const title = `停水通知 ${Date.now() % 10000}`;
    await devJson('POST', '/dev/notices', {
      member_id: '1',
      category: 'community',
      title,
      preview: '<b>明天</b> 9 点到 12 点',
    });
    assert.equal(await recountedBadge(), before + 1);

    const community = page.locator('.message-category[data-category="community"]');
    await community.locator('.badge').waitFor();
    await community.click();
    await page.locator('.notice-row', { hasText: title }).waitFor();
    // Markup is shown as text without its tags.
    await page.locator('.notice-row', { hasText: '明天 9 点到 12 点' }).waitFor();
    await community.locator('.badge').waitFor({ state: 'detached' });
    const afterReading = await recountedBadge();
    assert.ok(
      afterReading < before + 1,
      `badge ${afterReading} after reading, ${before + 1} before`,
    );
  });
});
