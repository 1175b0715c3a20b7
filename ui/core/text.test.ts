import { describe, expect, it } from 'vitest';
import {
  cleanName,
  cleanStoreName,
  cleanText,
  cleanWritten,
  maskPhone,
  parseNumber,
  relativeTime,
  stripMarkup,
  toNumber,
} from './text';

describe('stripMarkup', () => {
  it.each([
    ['<p>A&nbsp;&amp;&nbsp;B</p>', 'A & B'],
    ['&amp;lt;', '&lt;'],
    ['a &lt;b&gt; c', 'a <b> c'],
    ['<b>x</b><br/>\n\t y', 'x y'],
    ['1 < 2', '1 < 2'],
    [0, ''],
    [false, ''],
    [null, ''],
    [undefined, ''],
    ['', ''],
    [42, '42'],
  ])('%j gives %j', (value, text) => {
    expect(stripMarkup(value)).toBe(text);
  });
});

describe('cleanText and cleanName', () => {
  it.each([
    ['안녕 hello', 'zh-Hans', 'hello'],
    ['안녕 hello', 'ko', '안녕 hello'],
    ['-延吉/', 'zh-Hans', '延吉'],
    ['冰箱 · 냉장고', 'zh-Hans', '冰箱'],
    ['<p>| 公园区 _</p>', 'zh-Hans', '公园区'],
    ['ᄀᄁ ㄱ 가', 'zh-Hans', ''],
  ])('cleanText(%j, %s) is %j', (value, locale, text) => {
    expect(cleanText(value, locale)).toBe(text);
  });

  // Under Chinese the service's own texts lose a translation at their edge (and Korean-only
  // notices go); what members wrote (names, titles, bodies, comments, chat) stays whole.
  const message = '延吉老朴: 안녕하세요! 모아산 사진 잘 봤어요.';
  const longPost = `${'모아산 '.repeat(5000)}좋아요.`;
  it.each([
    ['a record with its translation', '延吉 · 연길', '延吉', '延吉 · 연길', '延吉'],
    ['a Korean word before a Latin one', '안녕 Latin', 'Latin', '안녕 Latin', 'Latin'],
    ['separators around a place', '-延吉/', '延吉', '-延吉/', '延吉'],
    ['a translation glued to the text', '冰箱냉장고', '冰箱', '冰箱냉장고', '冰箱'],
    ['a Korean name', '김서연', '', '김서연', ''],
    ['a name in two scripts', '서연맘 Seoyeon', 'Seoyeon', '서연맘 Seoyeon', 'Seoyeon'],
    [
      'a comment ending in Korean',
      '钥匙还在吗 열쇠',
      '钥匙还在吗',
      '钥匙还在吗 열쇠',
      '钥匙还在吗',
    ],
    ['a message quoting Korean', message, message, message, message],
    [
      'Korean words inside Chinese',
      '我在 모아산 拍的',
      '我在 모아산 拍的',
      '我在 모아산 拍的',
      '我在 모아산 拍的',
    ],
    [
      'a Korean sentence with its stop',
      '사진 잘 봤어요.',
      '사진 잘 봤어요.',
      '사진 잘 봤어요.',
      '사진 잘 봤어요.',
    ],
    ['a Korean-only notice title', '공지', '', '공지', ''],
    ['a long Korean post with its stop', longPost, longPost, longPost, longPost],
    ['a Korean name in markup', '<b>김서연</b> ', '', '김서연', ''],
  ])('%s under zh-Hans', (_case, value, text, written, store) => {
    expect({
      text: cleanText(value, 'zh-Hans'),
      written: cleanWritten(value),
      name: cleanName(value, 'zh-Hans'),
      store: cleanStoreName(value, 'zh-Hans'),
    }).toEqual({ text, written, name: written, store });
  });

  it.each(['延吉 · 연길', '서연맘 Seoyeon', '钥匙还在吗 열쇠', '<b>김서연</b> '])(
    'keeps %j whole under ko, for the service and for members',
    (value) => {
      const whole = stripMarkup(value);
      expect([cleanText(value, 'ko'), cleanName(value, 'ko'), cleanStoreName(value, 'ko')]).toEqual(
        [whole, whole, whole],
      );
    },
  );

  it.each([
    ['的小店', 'zh-Hans', ''],
    ['小店', 'zh-Hans', ''],
    ['商店', 'zh-Hans', ''],
    ['店铺', 'zh-Hans', ''],
    ['的的小店', 'zh-Hans', '的的小店'],
    ['小店铺子', 'zh-Hans', '小店铺子'],
    ['的小店', 'ko', '的小店'],
    ['金美兰', 'zh-Hans', '金美兰'],
  ])('cleanName(%j, %s) is %j', (value, locale, text) => {
    expect(cleanName(value, locale)).toBe(text);
    expect(cleanStoreName(value, locale)).toBe(text);
  });
});

describe('maskPhone', () => {
  it.each([
    ['tel13812345678x', 'tel138****5678x'],
    ['138123456789', '138123456789'],
    ['1381234567', '1381234567'],
    ['a13812345678 and 13900001111', 'a138****5678 and 139****1111'],
    ['13812345678,13900001111', '138****5678,139****1111'],
    ['x138123456781', 'x138123456781'],
    [13812345678, '138****5678'],
    [null, ''],
  ])('%j gives %j', (value, text) => {
    expect(maskPhone(value)).toBe(text);
  });
});

describe('relativeTime', () => {
  const now = Date.UTC(2026, 0, 15, 12, 0, 0);
  const at = (offsetSeconds: number) => now / 1000 + offsetSeconds;

  it.each([
    [-30, '此刻', '현재 분'],
    [-29, '此刻', '현재 분'],
    [-90, '1分钟前', '1분 전'],
    [-5400, '1小时前', '1시간 전'],
    [-3 * 3600, '3小时前', '3시간 전'],
    [-86400, '昨天', '어제'],
    [-3 * 86400, '3天前', '3일 전'],
    [2.5 * 86400, '3天后', '3일 후'],
    [3600, '1小时后', '1시간 후'],
  ])('%i seconds from now', (offset, zh, ko) => {
    expect(relativeTime(at(offset), 'zh-Hans', now)).toBe(zh);
    expect(relativeTime(at(offset), 'ko', now)).toBe(ko);
  });

  it.each([0, null, undefined, ''])('gives the empty text for %j', (value) => {
    expect(relativeTime(value, 'zh-Hans', now)).toBe('');
  });
});

describe('toNumber and parseNumber', () => {
  it.each([
    [undefined, 0, 0],
    [null, 0, 0],
    ['', 0, 0],
    ['   ', 0, 0],
    [false, 0, 0],
    [true, 1, 1],
    [12.5, 12.5, 12.5],
    [' 7 ', 7, 7],
    ['-1.5e2', -150, -150],
    ['0x1f', 31, 31],
    ['0o17', 15, 15],
    ['0b101', 5, 5],
    ['1,200', 0, 1200],
    ['1,234.5', 0, 1234.5],
    ['12abc', 0, 0],
    ['Infinity', 0, 0],
    [Infinity, 0, 0],
    [NaN, 0, 0],
    [[5], 0, 0],
    [{ a: 1 }, 0, 0],
  ])('%j reads as %j and %j', (value, asNumber, parsed) => {
    expect(toNumber(value)).toBe(asNumber);
    expect(parseNumber(value)).toBe(parsed);
  });
});
