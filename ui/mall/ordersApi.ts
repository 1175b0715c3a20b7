// The orders view's service calls, all through the request layer.
import { apiGet, apiGetPage } from '../core/api';
import {
  buildOrderCounts,
  flattenOrders,
  hasFurtherPage,
  ORDER_PAGE_SIZE,
  type MallOrder,
  type OrderCounts,
} from './orderRecords';

export interface OrdersPage {
  orders: MallOrder[];
  hasMore: boolean;
}

export async function loadOrders(
  stateFilter: string,
  page: number,
  locale: string,
): Promise<OrdersPage> {
  const reply = await apiGetPage('member_order', 'order_list', {
    curpage: page,
    page: ORDER_PAGE_SIZE,
    limit: ORDER_PAGE_SIZE,
    state_type: stateFilter,
    skip_sync: 1,
    locale,
    lang: locale,
  });
  const orders = flattenOrders(reply.data, locale);
  return { orders, hasMore: hasFurtherPage(reply.hasMore, orders.length) };
}

/** The order counts of the member summary's lite form. */
export async function loadOrderCounts(locale: string): Promise<OrderCounts> {
  return buildOrderCounts(await apiGet('member_index', 'index', { lite: 1, locale, lang: locale }));
}
