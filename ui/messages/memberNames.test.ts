import { describe, expect, it } from 'vitest';
import { buildChatMessage, buildPreparedTradeChat } from './chatRecords';
import { messageCategories } from './messageApi';
import { buildMessageEntry } from './messageEntry';

// What members wrote reaches the message centre and the chat in five places; each keeps the
// member's words whole under Chinese and masks a phone number that stands for a name.
const places: [string, (value: string) => string][] = [
  [
    'conversation title',
    (value) => buildMessageEntry({ id: 1, member_name: value }, 'conversation', 'zh-Hans').title,
  ],
  [
    'conversation preview',
    (value) =>
      buildMessageEntry({ id: 1, title: 'a', last_message: value }, 'conversation', 'zh-Hans')
        .preview,
  ],
  [
    'category preview',
    (value) =>
      messageCategories({ categories: { interaction: { preview: value } } }, 'zh-Hans')[1].preview,
  ],
  ['sender', (value) => buildChatMessage({ from_name: value }, 'zh-Hans').fromName],
  [
    'prepared seller',
    (value) => buildPreparedTradeChat({ seller_member_name: value }, '1', '', '').memberName,
  ],
];

describe.each(places)('%s', (place, read) => {
  const isName = place !== 'conversation preview' && place !== 'category preview';
  it.each([
    ['a name in two scripts', '서연맘 Seoyeon', '서연맘 Seoyeon'],
    ['a preview naming its speaker', '서연맘 Seoyeon: 언니…', '서연맘 Seoyeon: 언니…'],
    ['a line ending in Korean', '钥匙还在吗 열쇠', '钥匙还在吗 열쇠'],
    ['markup', '<b>老朴</b>&amp;', '老朴 &'],
    // A name is masked wherever it stands; in a line only the speaker's part is.
    ['a phone number', '15304331129', isName ? '153****1129' : '15304331129'],
    [
      'a speaker named by phone',
      '15304331129：给我打电话 13904331201',
      isName ? '153****1129：给我打电话 139****1201' : '153****1129：给我打电话 13904331201',
    ],
  ])('%s', (_case, value, shown) => {
    expect(read(value)).toBe(shown);
  });
});

describe('notices stay service texts', () => {
  it('lose a translation at their edge under Chinese and keep their numbers', () => {
    const notice = buildMessageEntry(
      { id: 1, title: '新评论 · 새 댓글', preview: '订单 15304331129 已发货 배송' },
      'notice',
      'zh-Hans',
    );
    expect([notice.title, notice.preview]).toEqual(['新评论', '订单 15304331129 已发货']);
    const [system] = messageCategories(
      { categories: { system: { preview: '公告 공지' } } },
      'zh-Hans',
    );
    expect(system.preview).toBe('公告');
  });
});
