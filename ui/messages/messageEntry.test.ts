import { describe, expect, it } from 'vitest';
import { buildMessageEntries, buildMessageEntry, countBadge } from './messageEntry';

describe('buildMessageEntry', () => {
  it.each([
    [
      'id else conversation_key',
      { conversation_key: 'k1', title: 'a' },
      { id: 'k1', conversationKey: 'k1' },
    ],
    ['numeric id as text', { id: 42, title: 'a' }, { id: '42' }],
    ['title else member_name', { member_name: '老朴' }, { title: '老朴' }],
    [
      'preview else note else last_message',
      { title: 'a', last_message: '在吗' },
      { preview: '在吗' },
    ],
    ['empty preview falls through', { title: 'a', preview: '', note: 'n' }, { preview: 'n' }],
    ['image else cover', { title: 'a', cover: 'https://x/c.png' }, { image: 'https://x/c.png' }],
    ['support key', { title: 'a', support_conversation_key: 's' }, { conversationKey: 's' }],
    ['unread count', { title: 'a', unread_count: '3' }, { unreadCount: 3 }],
    [
      'item fields',
      {
        title: 'a',
        item: {
          itemsId: 7,
          items_commonid: 9,
          saleScene: 'x',
          items_name: '<b>椅子</b>',
          trade_status: 'sold',
        },
      },
      { itemId: '7', itemCommonId: '9', saleScene: 'x', itemTitle: '椅子', itemStatus: 'sold' },
    ],
    ['item not an object', { title: 'a', item: 'nope' }, { itemId: '', itemTitle: '' }],
  ])('%s', (_name, record, expected) => {
    expect(buildMessageEntry(record, 'conversation', 'zh-Hans')).toMatchObject(expected);
  });

  it.each([
    [undefined, false],
    [false, false],
    [0, false],
    ['', false],
    ['0', true],
    [1, true],
    [true, true],
  ])('unread %j reads as %s', (unread, expected) => {
    expect(buildMessageEntry({ title: 'a', unread }, 'notice', 'zh-Hans').unread).toBe(expected);
  });

  it('strips Hangul from notices under zh-Hans but keeps it in conversations', () => {
    const record = { title: '<b>新评论</b> 새 댓글', preview: '你好 안녕' };
    expect(buildMessageEntry(record, 'notice', 'zh-Hans')).toMatchObject({
      title: '新评论',
      preview: '你好',
    });
    expect(buildMessageEntry(record, 'conversation', 'zh-Hans')).toMatchObject({
      title: '新评论 새 댓글',
      preview: '你好 안녕',
    });
    expect(buildMessageEntry(record, 'notice', 'ko').title).toBe('新评论 새 댓글');
  });

  it('keeps a quoted Korean message in a notice preview under zh-Hans', () => {
    const preview = '延吉老朴: 안녕하세요! 모아산 사진 잘 봤어요.';
    expect(buildMessageEntry({ title: '新评论', preview }, 'notice', 'zh-Hans').preview).toBe(
      preview,
    );
  });

  it('drops rows whose cleaned title and preview are both empty', () => {
    const rows = [
      { id: 1, title: '<p></p>' },
      { id: 2, title: '공지' },
      { id: 3, preview: 'p' },
      'junk',
    ];
    expect(buildMessageEntries(rows, 'notice', 'zh-Hans').map((e) => e.id)).toEqual(['3']);
    expect(buildMessageEntries(rows, 'conversation', 'zh-Hans').map((e) => e.id)).toEqual([
      '2',
      '3',
    ]);
    expect(buildMessageEntries(undefined, 'notice', 'zh-Hans')).toEqual([]);
  });
});

describe('countBadge', () => {
  it.each([
    [1, '1'],
    [99, '99'],
    [100, '99+'],
    [2500, '99+'],
  ])('%d shows %s', (count, text) => {
    expect(countBadge(count)).toBe(text);
  });
});
