import { describe, expect, it } from 'vitest';
import {
  buildPlacedOrder,
  buildPreview,
  goodsAmount,
  purchaseList,
  redPacketEntry,
  voucherEntries,
} from './checkoutRecords';
import type { CartLine } from './mallRecords';

const line = (id: string, quantity: number): CartLine => ({
  id,
  productId: id,
  title: '',
  image: '',
  price: 1,
  quantity,
  storeName: '',
});

describe('purchaseList', () => {
  it.each([
    { lines: [line('15', 2), line('16', 1)], text: '15|2,16|1' },
    { lines: [line('88', 3)], text: '88|3' },
    { lines: [line('7', 0)], text: '7|1' },
    { lines: [line('7', -2), line('8', 2.7)], text: '7|1,8|2' },
    { lines: [], text: '' },
  ])('$text', ({ lines, text }) => {
    expect(purchaseList(lines)).toBe(text);
  });
});

describe('voucher and red-packet entries', () => {
  it.each([
    {
      name: 'one entry per store with a voucher, prices cleaned to digits and point',
      list: {
        '301': { store_voucher_info: { voucher_t_id: '9001', voucher_price: '¥5.00' } },
        '302': { store_voucher_info: {} },
        '303': { store_voucher_info: { voucher_t_id: 9002, voucher_price: '1,000元' } },
      },
      entries: ['9001|301|5.00', '9002|303|1000'],
    },
    {
      name: 'no template or no price gives no entry',
      list: {
        '301': { store_voucher_info: { voucher_t_id: '', voucher_price: '5' } },
        '302': { store_voucher_info: { voucher_t_id: '1', voucher_price: '¥' } },
      },
      entries: [],
    },
    { name: 'not an object', list: [], entries: [] },
  ])('$name', ({ list, entries }) => {
    expect(voucherEntries(list)).toEqual(entries);
  });

  it.each([
    { info: { rpacket_t_id: '9101', rpacket_price: '¥8.00' }, entry: '9101|8.00' },
    { info: { rpacket_t_id: '9101', rpacket_price: '' }, entry: '' },
    { info: { rpacket_price: '8' }, entry: '' },
    { info: undefined, entry: '' },
  ])('red packet $info', ({ info, entry }) => {
    expect(redPacketEntry(info)).toBe(entry);
  });
});

describe('buildPreview', () => {
  const reply = {
    order_amount: '1,532.80',
    shipping_fee_total: '8.00',
    freight_total: '99',
    vat_hash: 'h',
    address_api: { offpay_hash: 'o', offpay_hash_batch: 'b' },
    store_cart_list: {
      '301': { store_voucher_info: { voucher_t_id: '9001', voucher_price: '¥5' } },
    },
    rpt_info: { rpacket_t_id: '9101', rpacket_price: '¥8.00' },
  };

  it.each([
    {
      name: 'every field; the store voucher and the red packet both count as discount',
      reply,
      expect: {
        amount: 1532.8,
        shippingFee: 8,
        discount: 13,
        vatHash: 'h',
        offpayHash: 'o',
        offpayHashBatch: 'b',
        voucher: ['9001|301|5'],
        rpt: '9101|8.00',
      },
      goods: 1537.8,
    },
    {
      name: 'a store voucher alone: the goods keep their price and the voucher is the discount',
      reply: {
        order_amount: '42.80',
        shipping_fee_total: '8.00',
        store_cart_list: {
          '301': { store_voucher_info: { voucher_t_id: '9001', voucher_price: '¥5.00' } },
          '302': { store_voucher_info: { voucher_t_id: '', voucher_price: '3' } },
        },
        rpt_info: [],
      },
      expect: { amount: 42.8, shippingFee: 8, discount: 5, voucher: ['9001|301|5.00'], rpt: '' },
      goods: 39.8,
    },
    {
      name: 'freight_total when the shipping total is 0, no discount without a red packet',
      reply: { order_amount: '50', shipping_fee_total: 0, freight_total: '10', rpt_info: [] },
      expect: { amount: 50, shippingFee: 10, discount: 0, voucher: [], rpt: '', offpayHash: '' },
      goods: 40,
    },
    {
      name: 'goods amount never below 0',
      reply: { order_amount: '0', shipping_fee_total: '10' },
      expect: { amount: 0, shippingFee: 10 },
      goods: 0,
    },
  ])('$name', ({ reply: source, expect: expected, goods }) => {
    const preview = buildPreview(source);
    expect(preview).toMatchObject(expected);
    expect(goodsAmount(preview)).toBeCloseTo(goods, 10);
  });
});

describe('buildPlacedOrder', () => {
  const preview = buildPreview({ order_amount: '77' });
  it.each([
    { reply: { order_id: 1, order_sn: 2, pay_sn: '800', pay_amount: '1,000.5' }, amount: 1000.5 },
    { reply: { pay_sn: '800', pay_amount: 0, real_pay_amount: '12' }, amount: 12 },
    { reply: { pay_sn: '800' }, amount: 77 },
  ])('amount $amount', ({ reply, amount }) => {
    const order = buildPlacedOrder(reply, preview);
    expect(order.amount).toBe(amount);
    expect(order.paySn).toBe('800');
  });
  it('reads ids as text', () => {
    expect(buildPlacedOrder({ order_id: 1, order_sn: 2, pay_sn: 3 }, null)).toEqual({
      orderId: '1',
      orderSn: '2',
      paySn: '3',
      amount: 0,
    });
  });
});
