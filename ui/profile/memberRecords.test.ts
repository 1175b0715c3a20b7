import { describe, expect, it } from 'vitest';
import { cleanLocalText, formatDay, recordList } from './memberRecords';

describe('recordList', () => {
  it.each<[string, unknown, unknown[]]>([
    ['a list keeps its objects', [{ a: 1 }, 'x', null, [1], { b: 2 }], [{ a: 1 }, { b: 2 }]],
    [
      'an object gives its object values in order',
      { k2: { a: 1 }, k1: 3, k3: { b: 2 } },
      [{ a: 1 }, { b: 2 }],
    ],
    ['a text is empty', 'items', []],
    ['null is empty', null, []],
    ['a number is empty', 7, []],
  ])('%s', (_name, value, expected) => {
    expect(recordList(value)).toEqual(expected);
  });
});

describe('cleanLocalText', () => {
  it.each<[string, unknown, string, string | undefined, string]>([
    ['markup is stripped', '<b>自行车</b>', 'zh-Hans', undefined, '自行车'],
    ['Korean only text is empty outside Korean', '자전거', 'zh-Hans', undefined, ''],
    ['Korean only text gives the fallback outside Korean', '자전거', 'zh-Hans', '无', '无'],
    ['mixed text loses its Hangul outside Korean', '自行车 자전거', 'zh-Hans', undefined, '自行车'],
    ['a record loses its translation', '延吉 · 연길', 'zh-Hans', undefined, '延吉'],
    ['a Korean word before Latin leaves the Latin', '안녕 Latin', 'zh-Hans', undefined, 'Latin'],
    ['separators around a place go', '-延吉/', 'zh-Hans', undefined, '延吉'],
    [
      'a quoted Korean message stays',
      '延吉老朴: 안녕하세요! 모아산 사진 잘 봤어요.',
      'zh-Hans',
      '无',
      '延吉老朴: 안녕하세요! 모아산 사진 잘 봤어요.',
    ],
    ['Korean keeps Hangul', '자전거', 'ko', undefined, '자전거'],
    ['an empty value gives the fallback', '', 'ko', '없음', '없음'],
    ['a missing value is empty', undefined, 'zh-Hans', undefined, ''],
  ])('%s', (_name, value, locale, fallback, expected) => {
    expect(cleanLocalText(value, locale, fallback)).toBe(expected);
  });
});

describe('formatDay', () => {
  // 2024-03-05 12:00 UTC lies on the same local day in every zone the tests run in but the farthest.
  const noon = Date.UTC(2024, 2, 5, 12) / 1000;
  const day = new Date(noon * 1000);
  const parts = [day.getFullYear(), day.getMonth() + 1, day.getDate()];

  it.each<[string, unknown, string, (text: string) => void]>([
    ['0 is empty', 0, 'zh-Hans', (text) => expect(text).toBe('')],
    ['no number is empty', 'soon', 'ko', (text) => expect(text).toBe('')],
    [
      'Chinese date with two-digit month and day',
      noon,
      'zh-Hans',
      (text) =>
        expect(text).toBe(
          `${parts[0]}/${String(parts[1]).padStart(2, '0')}/${String(parts[2]).padStart(2, '0')}`,
        ),
    ],
    [
      'Korean date',
      String(noon),
      'ko',
      (text) =>
        expect(text).toBe(
          `${parts[0]}. ${String(parts[1]).padStart(2, '0')}. ${String(parts[2]).padStart(2, '0')}.`,
        ),
    ],
    [
      'a number in text with commas',
      '1,709,640,000',
      'zh-Hans',
      (text) => expect(text).toMatch(/^2024\//),
    ],
  ])('%s', (_name, value, locale, check) => {
    check(formatDay(value, locale));
  });
});
