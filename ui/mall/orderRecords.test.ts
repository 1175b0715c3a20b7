import { describe, expect, it } from 'vitest';
import { buildOrderCounts, flattenOrders, hasFurtherPage } from './orderRecords';

describe('flattenOrders', () => {
  const reply = {
    order_group_list: [
      {
        pay_sn: '800',
        payment_code: 'online',
        order_list: [
          {
            order_id: 1,
            order_sn: 301,
            state_desc: '待付款',
            order_amount: '1,039.50',
            store_name: '延吉店',
            add_time: '2026-12-15 20:00',
            order_state: '10',
            extend_order_goods: [
              { items_name: '泡菜', items_image_url: 'https://s/1', items_num: '2' },
              { goods_name: '海苔', goods_image_url: 'https://s/2' },
            ],
          },
          {
            order_id: 2,
            pay_sn: '801',
            payment_code: 'card',
            order_state_text: '待发货',
            goods_list: [{}],
          },
        ],
      },
      {
        order_id: 3,
        pay_sn: '900',
        state_type: 'state_pay',
        order_add_time: '昨天',
        extend_order_goods: 'x',
      },
      { pay_sn: '901', order_list: [] },
    ],
  };

  it('takes the orders group by group, inheriting the group pay serial and payment code', () => {
    const orders = flattenOrders(reply, 'zh-Hans');
    expect(orders.map((o) => [o.id, o.paySn, o.paymentCode, o.state])).toEqual([
      ['1', '800', 'online', '待付款'],
      ['2', '801', 'card', '待发货'],
      ['3', '900', '', 'state_pay'],
    ]);
    expect(orders[0]).toMatchObject({
      orderSn: '301',
      amount: 1039.5,
      storeName: '延吉店',
      createdAt: '2026-12-15 20:00',
      stateCode: 10,
    });
    expect(orders[0].items).toEqual([
      { title: '泡菜', image: 'https://s/1', quantity: 2 },
      { title: '海苔', image: 'https://s/2', quantity: 1 },
    ]);
    expect(orders[1].items).toEqual([{ title: '', image: '', quantity: 1 }]);
    expect(orders[2].items).toEqual([]);
    expect(orders[2].createdAt).toBe('昨天');
    expect(flattenOrders({ order_group_list: null }, 'ko')).toEqual([]);
  });
});

describe('hasFurtherPage', () => {
  it.each([
    { says: false, count: 19, more: false },
    { says: false, count: 20, more: true },
    { says: true, count: 3, more: true },
    { says: false, count: 0, more: false },
  ])('service says $says with $count orders: $more', ({ says, count, more }) => {
    expect(hasFurtherPage(says, count)).toBe(more);
  });
});

describe('buildOrderCounts', () => {
  it('reads the four counts, the shipment count from either field', () => {
    expect(
      buildOrderCounts({
        member_info: {
          order_nopay_count: '2',
          order_noship_count: 0,
          order_nosend_count: 3,
          order_noreceipt_count: 1,
        },
      }),
    ).toEqual({ pendingPayment: 2, pendingShipment: 3, pendingReceipt: 1, pendingReview: 0 });
    expect(buildOrderCounts({})).toEqual({
      pendingPayment: 0,
      pendingShipment: 0,
      pendingReceipt: 0,
      pendingReview: 0,
    });
  });
});
