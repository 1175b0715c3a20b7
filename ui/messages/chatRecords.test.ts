import { describe, expect, it } from 'vitest';
import {
  buildChatMessage,
  buildPreparedTradeChat,
  chatPeerParams,
  findHandOffConversation,
  handOffEntry,
  isChatClosed,
} from './chatRecords';
import { buildMessageEntry, type MessageEntry } from './messageEntry';
import type { ChatHandOff } from '../shell/handOff';

function entry(fields: Partial<MessageEntry>): MessageEntry {
  return { ...buildMessageEntry({}, 'conversation', 'zh-Hans'), ...fields };
}

describe('buildChatMessage', () => {
  it.each([
    ['m_id else id', { id: 5, message: 'x' }, { id: '5' }],
    ['m_id first', { m_id: 6, id: 5 }, { id: '6' }],
    [
      'message else t_msg, markup stripped',
      { t_msg: '<b>hi</b> &amp; bye' },
      { content: 'hi & bye' },
    ],
    [
      'sender',
      { from_name: '<i>老朴</i>', from_avatar: 'https://a/1.svg' },
      { fromName: '老朴', avatar: 'https://a/1.svg' },
    ],
    ['own when is_self is 1', { is_self: '1' }, { isSelf: true }],
    ['not own otherwise', { is_self: 2 }, { isSelf: false }],
    ['time text', { time_text: ' 10:02 ' }, { sentAt: '10:02' }],
    [
      'image url else raw_url',
      { message_type: 'image', media: { raw_url: 'https://i/p.png' } },
      { messageType: 'image', mediaUrl: 'https://i/p.png' },
    ],
    ['media not an object', { media: 'https://i/p.png' }, { mediaUrl: '' }],
    ['nothing', {}, { id: '', content: '', isSelf: false, messageType: '', mediaUrl: '' }],
  ])('%s', (_name, record, expected) => {
    expect(buildChatMessage(record, 'zh-Hans')).toMatchObject(expected);
  });
});

describe('chatPeerParams', () => {
  it.each([
    ['member only', { memberId: '12' }, { peer_member_id: 12 }],
    [
      'everything',
      {
        memberId: '12',
        conversationKey: 'c1',
        itemId: '1001',
        itemCommonId: '501001',
        saleScene: 'personal_used',
      },
      {
        peer_member_id: 12,
        conversation_key: 'c1',
        items_id: 1001,
        items_commonid: 501001,
        sale_scene: 'personal_used',
      },
    ],
    ['item without key', { memberId: '3', itemId: '9' }, { peer_member_id: 3, items_id: 9 }],
  ])('%s', (_name, fields, expected) => {
    expect(chatPeerParams(entry(fields))).toEqual(expected);
  });
});

describe('prepared trade chat', () => {
  it('reads the reply and falls back to what was asked', () => {
    expect(
      buildPreparedTradeChat(
        {
          seller_member_id: 8,
          seller_member_name: '<b>静静</b>',
          seller_avatar: 'https://a',
          support_conversation_key: 'k',
        },
        '1001',
        '',
        '',
      ),
    ).toEqual({
      memberId: '8',
      memberName: '静静',
      avatar: 'https://a',
      conversationKey: 'k',
      itemId: '1001',
      itemCommonId: '',
      saleScene: 'personal_used',
    });
    expect(buildPreparedTradeChat({ items_id: 7, items_commonid: 8 }, '1', '2', 'x')).toMatchObject(
      {
        memberId: '',
        itemId: '7',
        itemCommonId: '8',
        saleScene: 'x',
      },
    );
  });
});

describe('hand-off', () => {
  const handOff: ChatHandOff = {
    memberId: '8',
    title: '九成新 电饭煲',
    itemId: '1001',
    itemCommonId: '501001',
    saleScene: '',
    itemStatus: 'available',
  };

  it('finds a conversation with the member about the item, or any with the member when no item', () => {
    const list = [
      entry({ id: 'a', memberId: '8', itemId: '2000' }),
      entry({ id: 'b', memberId: '8', itemId: '1001' }),
    ];
    expect(findHandOffConversation(list, handOff)?.id).toBe('b');
    expect(findHandOffConversation(list, { ...handOff, itemId: '' })?.id).toBe('a');
    expect(findHandOffConversation(list, { ...handOff, memberId: '9' })).toBeUndefined();
  });

  it('builds the conversation from the prepared chat', () => {
    const prepared = buildPreparedTradeChat(
      {
        seller_member_id: 8,
        seller_member_name: '静静',
        seller_avatar: 'https://a',
        conversation_key: 'ck',
      },
      '1001',
      '501001',
      '',
    );
    expect(handOffEntry(handOff, prepared, '会话')).toMatchObject({
      id: 'ck',
      title: '静静',
      memberId: '8',
      avatar: 'https://a',
      conversationKey: 'ck',
      itemId: '1001',
      itemCommonId: '501001',
      saleScene: 'personal_used',
      itemTitle: '九成新 电饭煲',
      itemStatus: 'available',
      unread: false,
      unreadCount: 0,
    });
  });

  it('without a prepared chat opens by member and item, titled by the hand-off or the fallback', () => {
    expect(handOffEntry(handOff, null, '会话')).toMatchObject({
      id: 'member-8-1001',
      title: '九成新 电饭煲',
      conversationKey: '',
      saleScene: 'personal_used',
    });
    expect(handOffEntry({ ...handOff, title: '' }, null, '会话').title).toBe('会话');
  });

  it.each([
    ['completed', true],
    ['sold', true],
    ['available', false],
    ['', false],
  ])('item status %s closes the chat: %s', (itemStatus, closed) => {
    expect(isChatClosed(entry({ itemStatus }))).toBe(closed);
  });
});
