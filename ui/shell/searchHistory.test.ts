import { beforeEach, describe, expect, it } from 'vitest';
import {
  historyStorageKey,
  loadHistory,
  normaliseKeyword,
  saveHistory,
  visibleRecommendations,
  withKeyword,
  withoutKeyword,
} from './searchHistory';

describe('normaliseKeyword', () => {
  it.each([
    ['  iPhone  ', 'iPhone'],
    ['red \t\t bike\n frame', 'red bike frame'],
    ['x'.repeat(80), 'x'.repeat(60)],
    [undefined, ''],
    [null, ''],
    ['   \t ', ''],
    [42, '42'],
  ])('%j -> %j', (input, expected) => {
    expect(normaliseKeyword(input)).toBe(expected);
  });

  it('counts UTF-16 code units when cutting', () => {
    expect(normaliseKeyword('😀'.repeat(40))).toHaveLength(60);
  });
});

describe('remembering keywords', () => {
  const nine = ['k1', 'k2', 'k3', 'k4', 'k5', 'k6', 'k7', 'k8', 'k9'];
  it.each([
    {
      name: 'capitals replace lower case at the top',
      before: ['bike', 'desk'],
      add: 'BIKE',
      after: ['BIKE', 'desk'],
    },
    {
      name: 'ninth distinct keyword drops the oldest',
      before: nine.slice(0, 8).reverse(),
      add: 'k9',
      after: nine.slice(1).reverse(),
    },
    { name: 'inner white space collapses', before: [], add: 'old \t  sofa', after: ['old sofa'] },
    { name: 'long keyword is cut', before: [], add: 'y'.repeat(80), after: ['y'.repeat(60)] },
    { name: 'blank keyword is ignored', before: ['desk'], add: '   ', after: ['desk'] },
    {
      name: 'duplicates written elsewhere collapse on the next keyword',
      before: ['a', 'a', 'A'],
      add: 'b',
      after: ['b', 'a', 'a', 'A'],
    },
    {
      name: 'duplicates of the new keyword all go',
      before: ['a', 'a', 'A'],
      add: 'a',
      after: ['a'],
    },
  ])('$name', ({ before, add, after }) => {
    expect(withKeyword(before, add)).toEqual(after);
  });

  it('removes exact matches only', () => {
    expect(withoutKeyword(['Bike', 'bike', 'desk', 'bike'], 'bike')).toEqual(['Bike', 'desk']);
  });
});

describe('stored history', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    { stored: null, history: [] },
    { stored: 'not json', history: [] },
    { stored: '{"a":1}', history: [] },
    { stored: '"text"', history: [] },
    { stored: '["  a  b ", "", 7, null, "c"]', history: ['a b', '7', 'c'] },
    { stored: JSON.stringify(Array(12).fill('dup')), history: Array(8).fill('dup') },
  ])('$stored reads as $history', ({ stored, history }) => {
    if (stored !== null) localStorage.setItem(historyStorageKey('market-zh-Hans'), stored);
    expect(loadHistory('market-zh-Hans')).toEqual(history);
  });

  it('keeps one list per channel and locale, and stores an empty array when cleared', () => {
    saveHistory('market-zh-Hans', ['冰箱']);
    saveHistory('market-ko', ['냉장고']);
    expect(loadHistory('market-zh-Hans')).toEqual(['冰箱']);
    expect(loadHistory('market-ko')).toEqual(['냉장고']);
    saveHistory('market-ko', []);
    expect(localStorage.getItem('vorlane.search.history.market-ko')).toBe('[]');
  });

  it('ignores a storage that refuses writes', () => {
    const refusing = {
      getItem: () => null,
      setItem: () => {
        throw new Error('QuotaExceededError');
      },
    } as unknown as Storage;
    expect(() => saveHistory('mall-ko', ['a'], refusing)).not.toThrow();
  });
});

describe('visibleRecommendations', () => {
  it.each([
    { recs: ['苹果手机', '二手车'], history: [], shown: ['苹果手机', '二手车'] },
    { recs: ['iPhone', 'Bike'], history: ['IPHONE'], shown: ['Bike'] },
    { recs: [' a  b ', 'a b', '', '  '], history: [], shown: ['a b'] },
    { recs: 'abcdefghij'.split(''), history: [], shown: 'abcdefgh'.split('') },
  ])('$recs with history $history', ({ recs, history, shown }) => {
    expect(visibleRecommendations(recs, history)).toEqual(shown);
  });
});
