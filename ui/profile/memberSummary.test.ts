import { describe, expect, it } from 'vitest';
import { balanceText, buildMemberSummary, type MemberSummary } from './memberSummary';

const zero: MemberSummary = {
  balance: 0,
  points: 0,
  vouchers: 0,
  favorites: 0,
  friends: 0,
  pendingPayment: 0,
  pendingShipment: 0,
  pendingReceipt: 0,
  pendingReview: 0,
};

describe('buildMemberSummary', () => {
  it.each<[string, unknown, Partial<MemberSummary>]>([
    ['no member_info reads as zeros', undefined, {}],
    ['a list is not an object', [1, 2], {}],
    [
      'a balance text with a thousands comma',
      { available_predeposit: '1,234.50' },
      { balance: 1234.5 },
    ],
    ['a balance that is not a number', { available_predeposit: 'n/a' }, { balance: 0 }],
    [
      'the second source when the first is absent',
      { predeposit: '8', point: 3 },
      { balance: 8, points: 3 },
    ],
    ['the second source when the first is 0', { voucher: 0, voucher_count: '2' }, { vouchers: 2 }],
    [
      'an empty first source falls through',
      { favorites_all: '', favorites_goods: 6 },
      { favorites: 6 },
    ],
    ['the first source wins', { friend_count: 4, friends_count: 9 }, { friends: 4 }],
    ['shipment reads order_nosend_count', { order_nosend_count: '3' }, { pendingShipment: 3 }],
    [
      'every order state',
      {
        order_nopay_count: 1,
        order_noship_count: 2,
        order_noreceipt_count: 3,
        order_noeval_count: 5,
      },
      { pendingPayment: 1, pendingShipment: 2, pendingReceipt: 3, pendingReview: 5 },
    ],
  ])('%s', (_name, info, expected) => {
    expect(buildMemberSummary(info)).toEqual({ ...zero, ...expected });
  });
});

describe('balanceText', () => {
  it.each<[number, string, RegExp]>([
    [1234.5, 'zh-Hans', /^¥\s?1,234\.50$/],
    [0, 'zh-Hans', /^¥\s?0\.00$/],
    [1234.5, 'ko', /^CN¥\s?1,234\.50$/],
  ])('%s under %s', (amount, locale, shown) => {
    expect(balanceText(amount, locale)).toMatch(shown);
  });
});
