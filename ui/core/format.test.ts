import { describe, expect, it } from 'vitest';
import { formatCount, formatMoney } from './format';

describe('money and counts', () => {
  it.each([
    [830, 'zh-Hans', 0, '¥830'],
    [1830.5, 'zh-Hans', 0, '¥1,831'],
    [1830.5, 'zh-Hans', 2, '¥1,830.5'],
    [12.345, 'zh-Hans', 2, '¥12.35'],
    [830, 'ko', 0, 'CN¥830'],
    [1830.25, 'ko', 2, 'CN¥1,830.25'],
  ])('%d under %s with %d decimals reads %s', (amount, locale, decimals, text) => {
    expect(formatMoney(amount, locale, decimals)).toBe(text);
  });

  it('groups counts by the locale', () => {
    expect([formatCount(12345, 'zh-Hans'), formatCount(12345, 'ko')]).toEqual(['12,345', '12,345']);
  });
});
