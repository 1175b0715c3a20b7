import { describe, expect, it } from 'vitest';
import {
  buildBalanceEntries,
  buildPointsEntries,
  buildPointsRule,
  ledgerSign,
} from './ledgerEntry';

describe('balance entries', () => {
  it.each([
    [
      'order_pay 30 leaves the balance',
      { lg_type: 'order_pay', lg_av_amount: 30 },
      '-',
      30,
      '订单支付',
    ],
    ['recharge 30 enters it', { lg_type: 'recharge', lg_av_amount: '30' }, '+', 30, '充值'],
    [
      'plus = 1 is always +',
      { lg_type: 'order_pay', lg_av_amount: -12.5, plus: 1 },
      '+',
      12.5,
      '订单支付',
    ],
    [
      'plus = true is always +',
      { type: 'cash_pay', pdc_amount: '8', plus: true },
      '+',
      8,
      '提现完成',
    ],
    ['a negative refund is -', { lg_type: 'refund', lg_av_amount: -5 }, '-', 5, '退款'],
    [
      'capital letters take the lower-case row',
      { lg_type: 'RECHARGE', lg_av_amount: 1 },
      '+',
      1,
      '充值',
    ],
    ['an unknown type reads as other', { lg_type: 'bonus', lg_av_amount: 2 }, '+', 2, '余额变动'],
    ['no type reads as other', { available_amount: '1,200.50' }, '+', 1200.5, '余额变动'],
    ['order_freeze is outgoing', { lg_type: 'order_freeze', pdr_amount: 3 }, '-', 3, '订单冻结'],
  ])('%s', (_name, entry, sign, value, title) => {
    const [line] = buildBalanceEntries([{ date: '2026-12-01', list: [entry] }], 1, 'zh-Hans');
    expect(ledgerSign(line)).toBe(sign);
    expect(line.value).toBe(value);
    expect(line.title).toBe(title);
  });

  it('takes ids, dates and descriptions by their fallbacks', () => {
    const groups = {
      a: {
        date: '2026-12-02',
        list: [
          { lg_id: 7, lg_desc: '<b>充值卡</b>', lg_add_time_text: '12-02 10:00' },
          { lg_desc: '충전' },
        ],
      },
      b: {
        list: [
          { id: 'x1', add_time_text: 't2', description: 'refund' },
          { pdr_add_time_text: 't3' },
        ],
      },
      c: 'not a group',
    };
    const lines = buildBalanceEntries(groups, 3, 'zh-Hans');
    expect(lines.map((l) => [l.id, l.date, l.description])).toEqual([
      ['7', '12-02 10:00', '充值卡'],
      // Only Korean under zh-Hans: the title instead.
      ['2026-12-02-1', '2026-12-02', '余额变动'],
      ['x1', 't2', 'refund'],
      ['3-1', 't3', '余额变动'],
    ]);
    expect(
      buildBalanceEntries([{ date: 'd', list: [{ lg_desc: '충전' }] }], 1, 'ko')[0].description,
    ).toBe('충전');
    expect(buildBalanceEntries(null, 1, 'zh-Hans')).toEqual([]);
  });
});

describe('points entries', () => {
  it.each([
    ['0 is +0', { pl_stage: 'login', pl_points: 0 }, 'zh-Hans', '+', 0, '登录'],
    [
      'negative is -',
      { pl_stage: 'pointorder', pl_points: '-100' },
      'zh-Hans',
      '-',
      100,
      '积分商城消费',
    ],
    ['capital stage', { stage: 'SIGNIN', points: 20 }, 'zh-Hans', '+', 20, '每日签到'],
    ['unknown stage', { pl_stage: 'gift', value: 5 }, 'zh-Hans', '+', 5, '积分变动'],
    ['Korean labels', { pl_stage: 'regist', pl_points: 200 }, 'ko', '+', 200, '회원가입'],
  ])('%s', (_name, entry, locale, sign, value, title) => {
    const [line] = buildPointsEntries([entry], 1, locale);
    expect(ledgerSign(line)).toBe(sign);
    expect(line.value).toBe(value);
    expect(line.title).toBe(title);
  });

  it.each([
    [
      'zh text under zh-Hans',
      { pl_desc_zh: '注册赠送', pl_desc_ko: '가입 보너스' },
      'zh-Hans',
      '注册赠送',
    ],
    [
      'ko text under ko',
      { pl_desc_zh: '注册赠送', pl_desc_ko: '가입 보너스' },
      'ko',
      '가입 보너스',
    ],
    [
      'ko text ignored under zh-Hans',
      { pl_desc_ko: '가입 보너스', pl_desc: 'plain' },
      'zh-Hans',
      'plain',
    ],
    ['stage text last', { stagetext: '签到' }, 'zh-Hans', '签到'],
    ['title when nothing', {}, 'zh-Hans', '积分变动'],
  ])('description: %s', (_name, entry, locale, description) => {
    expect(buildPointsEntries([entry], 1, locale)[0].description).toBe(description);
  });

  it('ids and dates fall back in order', () => {
    const lines = buildPointsEntries(
      [{ pl_id: 9, pl_addtime_text: 'a' }, { id: 'k', add_time_text: 'b' }, { created_at: 'c' }],
      2,
      'zh-Hans',
    );
    expect(lines.map((l) => [l.id, l.date])).toEqual([
      ['9', 'a'],
      ['k', 'b'],
      ['2-2', 'c'],
    ]);
  });

  it('reads the rule, absent fields as 0', () => {
    expect(
      buildPointsRule({ points_reg: '200', points_login: 10, points_orderrate: '1.5' }),
    ).toEqual({
      registration: 200,
      login: 10,
      review: 0,
      orderRate: 1.5,
    });
    expect(buildPointsRule(undefined)).toEqual({
      registration: 0,
      login: 0,
      review: 0,
      orderRate: 0,
    });
  });
});
