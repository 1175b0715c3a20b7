// The orders view's first page and tab counts, asked for as soon as the route is entered.
// The route waits for them a short while, so the view usually appears once, with its
// orders, instead of drawing a loading state first while the answers queue behind it.
import type { RouteLocationNormalized } from 'vue-router';
import { useAuthStore } from '../core/authStore';
import { i18n } from '../shell/i18n';
import type { OrderCounts } from './orderRecords';
import { loadOrderCounts, loadOrders, type OrdersPage } from './ordersApi';

export type OrdersEntryResult = Promise<[OrdersPage, OrderCounts]>;

interface OrdersEntry {
  stateFilter: string;
  locale: string;
  result: OrdersEntryResult;
}

let pending: OrdersEntry | null = null;

/** How long entering the route waits for the entry's answers before showing the view. */
export const ORDERS_ENTRY_WAIT_MS = 150;

/** The state tab a route to the orders view opens on. */
export function stateFromQuery(query: RouteLocationNormalized['query']): string {
  return typeof query.state === 'string' ? query.state : '';
}

/** Starts the entry's requests; settles once they are answered, either way. */
function startOrdersEntry(stateFilter: string, locale: string): Promise<unknown> {
  const result: OrdersEntryResult = Promise.all([
    loadOrders(stateFilter, 1, locale),
    loadOrderCounts(locale),
  ]);
  pending = { stateFilter, locale, result };
  // A failure is for whoever takes the result; one left untaken is not an error of its own.
  return result.catch(() => undefined);
}

/**
 * The route's guard: for a signed-in member starts the entry's requests and lets the
 * navigation go on once they are answered, or after `ORDERS_ENTRY_WAIT_MS` at most.
 */
export async function enterOrders(to: RouteLocationNormalized): Promise<void> {
  pending = null;
  if (!useAuthStore().isAuthenticated) return;
  const answered = startOrdersEntry(stateFromQuery(to.query), String(i18n.global.locale.value));
  let timer: ReturnType<typeof setTimeout> | undefined;
  const waited = new Promise<void>((resolve) => {
    timer = setTimeout(resolve, ORDERS_ENTRY_WAIT_MS);
  });
  await Promise.race([answered, waited]);
  clearTimeout(timer);
}

/** The entry's requests when they were made for this tab and language; taken once. */
export function takeOrdersEntry(stateFilter: string, locale: string): OrdersEntryResult | null {
  const entry = pending;
  pending = null;
  return entry && entry.stateFilter === stateFilter && entry.locale === locale
    ? entry.result
    : null;
}
