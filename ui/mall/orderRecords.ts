// The orders view's records: order groups flattened into orders, and the tab counts.
import { cleanStoreName, cleanText, parseNumber } from '../core/text';
import { asList, asRecord, firstPresent, idText } from '../core/serviceRecord';

export const ORDER_PAGE_SIZE = 20;

export interface OrderItem {
  title: string;
  image: string;
  quantity: number;
}

export interface MallOrder {
  id: string;
  orderSn: string;
  state: string;
  amount: number;
  storeName: string;
  createdAt: string;
  paySn: string;
  paymentCode: string;
  stateCode: number;
  items: OrderItem[];
}

export interface OrderCounts {
  pendingPayment: number;
  pendingShipment: number;
  pendingReceipt: number;
  pendingReview: number;
}

export const ORDER_TABS = [
  { value: '', label: 'orders.tabs.all', count: null },
  { value: '1', label: 'profile.pendingPayment', count: 'pendingPayment' },
  { value: '2', label: 'profile.pendingShipment', count: 'pendingShipment' },
  { value: '3', label: 'profile.pendingReceipt', count: 'pendingReceipt' },
  { value: '5', label: 'profile.pendingReview', count: 'pendingReview' },
  { value: '4', label: 'orders.tabs.completed', count: null },
] as const satisfies readonly {
  value: string;
  label: string;
  count: keyof OrderCounts | null;
}[];

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value).trim();
}

function buildItem(source: unknown, locale: string): OrderItem {
  const record = asRecord(source);
  const quantity = firstPresent(record, 'items_num', 'goods_num');
  return {
    title: cleanText(firstPresent(record, 'items_name', 'goods_name'), locale),
    image: text(firstPresent(record, 'items_image_url', 'goods_image_url')),
    quantity: quantity === undefined ? 1 : parseNumber(quantity),
  };
}

export function buildOrder(source: unknown, group: unknown, locale: string): MallOrder {
  const record = asRecord(source);
  const parent = asRecord(group);
  const items = Array.isArray(record.extend_order_goods)
    ? record.extend_order_goods
    : Array.isArray(record.goods_list)
      ? record.goods_list
      : [];
  return {
    id: idText(record.order_id),
    orderSn: idText(record.order_sn),
    state: cleanText(firstPresent(record, 'state_desc', 'order_state_text', 'state_type'), locale),
    amount: parseNumber(record.order_amount),
    storeName: cleanStoreName(record.store_name, locale),
    createdAt: cleanText(firstPresent(record, 'add_time', 'order_add_time'), locale),
    paySn: text(firstPresent(record, 'pay_sn') ?? firstPresent(parent, 'pay_sn')),
    paymentCode: text(firstPresent(record, 'payment_code') ?? firstPresent(parent, 'payment_code')),
    stateCode: parseNumber(record.order_state),
    items: items.map((item) => buildItem(item, locale)),
  };
}

/** Groups with an `order_list` stand for their orders; any other group is one order. */
export function flattenOrders(source: unknown, locale: string): MallOrder[] {
  return asList(asRecord(source).order_group_list).flatMap((group) => {
    const list = asRecord(group).order_list;
    return Array.isArray(list)
      ? list.map((order) => buildOrder(order, group, locale))
      : [buildOrder(group, {}, locale)];
  });
}

/** Further pages exist when the service says so or when the page was full. */
export function hasFurtherPage(serviceSaysMore: boolean, ordersOnPage: number): boolean {
  return serviceSaysMore || ordersOnPage >= ORDER_PAGE_SIZE;
}

export function buildOrderCounts(source: unknown): OrderCounts {
  const info = asRecord(asRecord(source).member_info);
  return {
    pendingPayment: parseNumber(firstPresent(info, 'order_nopay_count')),
    pendingShipment: parseNumber(firstPresent(info, 'order_noship_count', 'order_nosend_count')),
    pendingReceipt: parseNumber(firstPresent(info, 'order_noreceipt_count')),
    pendingReview: parseNumber(firstPresent(info, 'order_noeval_count')),
  };
}
