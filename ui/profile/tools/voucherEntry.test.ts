import { describe, expect, it } from 'vitest';
import { buildHeldVouchers, buildVoucherTemplates } from './voucherEntry';

describe('vouchers', () => {
  it('reads held vouchers by their fallbacks and drops those without an id', () => {
    expect(
      buildHeldVouchers(
        [
          {
            voucher_id: 1,
            voucher_title: '新人券',
            store_name: '店',
            voucher_price: '5.00',
            voucher_limit: '1,000.00',
            voucher_end_date_text: '2026-12-31',
          },
          {
            voucher_id: '2',
            voucher_t_title: '旧券',
            voucher_t_price: 10,
            voucher_t_limit: 99,
            voucher_end_date: 1700000000,
          },
          { voucher_title: 'no id' },
        ],
        'zh-Hans',
      ),
    ).toEqual([
      {
        id: '1',
        title: '新人券',
        storeName: '店',
        amount: 5,
        minimum: 1000,
        expiresAt: '2026-12-31',
      },
      { id: '2', title: '旧券', storeName: '', amount: 10, minimum: 99, expiresAt: '1700000000' },
    ]);
  });

  it.each([
    ['can receive', { voucher_t_id: 9004, can_receive: 1 }, true, ''],
    ['can receive as text', { voucher_t_id: 9004, can_receive: '1' }, true, ''],
    [
      'refused with a message',
      { id: 9005, can_receive: 0, receive_message: '积分不足' },
      false,
      '积分不足',
    ],
    [
      'Korean message under zh-Hans',
      { voucher_t_id: 9, can_receive: 0, receive_message: '부족' },
      false,
      '',
    ],
  ])('template: %s', (_name, record, canReceive, message) => {
    const [template] = buildVoucherTemplates([record], 'zh-Hans');
    expect(template.canReceive).toBe(canReceive);
    expect(template.receiveMessage).toBe(message);
    expect(template.id).toBe(template.templateId);
  });

  it('reads template amounts from their texts first and drops those without an id', () => {
    const list = buildVoucherTemplates(
      [
        {
          voucher_t_id: '9001',
          voucher_t_title: '满减',
          voucher_t_storename: '店',
          voucher_t_price_text: '5.00',
          voucher_t_price: 7,
          voucher_t_limit_text: '1,000',
          voucher_t_end_date_text: '2027-01-01',
        },
        { title: '无 id', store_name: 'x' },
      ],
      'zh-Hans',
    );
    expect(list).toHaveLength(1);
    expect(list[0]).toMatchObject({
      title: '满减',
      storeName: '店',
      amount: 5,
      minimum: 1000,
      expiresAt: '2027-01-01',
    });
  });
});
