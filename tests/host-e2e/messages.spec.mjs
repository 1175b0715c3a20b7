// Chat in the real host window: from a market item to the conversation with its seller, a message
// sent, and the seller's answer (sent as the seller through the dev service) on screen within one
// pull interval.
import assert from 'node:assert/strict';
import { after, before, describe } from 'node:test';
import { devJson } from '../e2e/devService.mjs';
import { hostSuite, signInBySms } from './hostSuite.mjs';

const PULL_INTERVAL_MS = 3500;
const ME = '1';

describe('chat in the host window', { concurrency: false }, () => {
  const suite = hostSuite('messages');
  const { step } = suite;
  const chosen = { itemId: '', seller: '', title: '' };

  before(() => suite.start());
  after(() => suite.stop());

  step('opens the chat with the seller of a market item', async () => {
    const { session } = await suite.launch();
    await signInBySms(session, `1380000000${ME}`);
    await session.execute(() => {
      location.hash = '#/';
    });
    const ids = await session.waitUntil(
      () => {
        const cards = document.querySelectorAll('.item-list .market-card');
        return cards.length ? Array.from(cards, (card) => card.dataset.itemId) : null;
      },
      { what: 'the market cards' },
    );
    // An item of another member that is still for sale.
    for (const itemId of ids) {
      const reply = await devJson('GET', `/v1/used_home/items_detail?items_id=${itemId}`);
      const seller = String(reply.data.store_info.member_id);
      if (seller === ME || reply.data.items_info.personal_trade_status !== 'available') continue;
      chosen.itemId = itemId;
      chosen.seller = seller;
      break;
    }
    assert.ok(chosen.itemId, 'an item of another seller is listed');
    await session.click(
      await session.find(`.item-list .market-card[data-item-id="${chosen.itemId}"]`),
    );
    chosen.title = await session.waitUntil(
      (id) =>
        document.querySelector(`.market-card.selected[data-item-id="${id}"]`) &&
        !document.querySelector('.market-detail-pane[aria-busy="true"]') &&
        document.querySelector('.market-detail-title')?.textContent.trim(),
      { args: [chosen.itemId], what: 'the item detail' },
    );
    await session.click(await session.find('.chat-button'));
    await session.waitUntil(
      (title) =>
        location.hash === '#/messages' &&
        document.querySelector('.chat-workspace .chat-item')?.textContent.trim() === title &&
        document.querySelector('.chat-workspace .chat-note')?.textContent.trim() !== '正在加载…',
      { args: [chosen.title], what: 'the chat about the item' },
    );
  });

  step("sends a message and shows the seller's answer within one pull interval", async () => {
    const { session } = suite.host;
    const text = `你好，请问${Date.now() % 1000}号还在吗？`;
    await session.type(await session.find('.chat-workspace textarea'), text);
    await session.click(await session.find('.chat-workspace .chat-send'));
    await session.waitUntil(
      (wanted) =>
        Array.from(document.querySelectorAll('.chat-row.own .chat-text'), (t) =>
          t.textContent.trim(),
        ).includes(wanted) && document.querySelector('.chat-workspace textarea').value === '',
      { args: [text], what: 'the sent message, and the field emptied' },
    );

    const answer = `在的，${Date.now() % 1000}点来吧`;
    const sentAt = Date.now();
    await devJson('POST', '/dev/chat/send', {
      from_member_id: chosen.seller,
      to_member_id: ME,
      items_id: chosen.itemId,
      message: answer,
    });
    await session.waitUntil(
      (wanted) =>
        Array.from(document.querySelectorAll('.chat-row:not(.own) .chat-text'), (t) =>
          t.textContent.trim(),
        ).includes(wanted),
      { args: [answer], limitMs: PULL_INTERVAL_MS * 3, what: "the seller's answer" },
    );
    const latency = Date.now() - sentAt;
    console.log(`answer on screen after ${latency} ms`);
    assert.ok(latency <= PULL_INTERVAL_MS + 1500, `the answer took ${latency} ms`);
    // Each message once, in order.
    const texts = await session.execute(() =>
      Array.from(document.querySelectorAll('.chat-row .chat-text'), (t) => t.textContent.trim()),
    );
    assert.deepEqual(texts.slice(-2), [text, answer]);
  });
});
