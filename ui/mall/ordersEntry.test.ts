import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, nextTick, ref } from 'vue';
import type { RouteLocationNormalized } from 'vue-router';
import { i18n } from '../shell/i18n';
import type { OrderCounts } from './orderRecords';
import { loadOrderCounts, loadOrders, type OrdersPage } from './ordersApi';
import { enterOrders, ORDERS_ENTRY_WAIT_MS, takeOrdersEntry } from './ordersEntry';
import { useOrders } from './useOrders';

const auth = { isAuthenticated: true };
vi.mock('../core/authStore', () => ({ useAuthStore: () => auth }));
vi.mock('./ordersApi', () => ({ loadOrders: vi.fn(), loadOrderCounts: vi.fn() }));

const counts: OrderCounts = {
  pendingPayment: 1,
  pendingShipment: 0,
  pendingReceipt: 0,
  pendingReview: 0,
};
const page = (id: string): OrdersPage => ({
  orders: [
    {
      id,
      orderSn: `sn${id}`,
      state: 's',
      amount: 1,
      storeName: 'st',
      createdAt: '',
      paySn: '',
      paymentCode: '',
      stateCode: 20,
      items: [],
    },
  ],
  hasMore: false,
});
const route = (state?: string) => ({ query: state ? { state } : {} }) as RouteLocationNormalized;
const locale = () => String(i18n.global.locale.value);

function ordersView(initialState: string) {
  return effectScope().run(() =>
    useOrders(
      ref(locale()),
      ref(true),
      initialState,
      () => undefined,
      (key) => key,
    ),
  )!;
}

async function settle() {
  for (let i = 0; i < 5; i++) await nextTick();
}

beforeEach(() => {
  auth.isAuthenticated = true;
  vi.mocked(loadOrders).mockReset().mockResolvedValue(page('7'));
  vi.mocked(loadOrderCounts).mockReset().mockResolvedValue(counts);
  takeOrdersEntry('', '');
});
afterEach(() => vi.useRealTimers());

describe('entering the orders route', () => {
  it('asks once, and the view opens on the answers for its tab', async () => {
    await enterOrders(route('2'));
    const view = ordersView('2');
    await settle();
    expect(loadOrders).toHaveBeenCalledTimes(1);
    expect(loadOrders).toHaveBeenCalledWith('2', 1, locale());
    expect(loadOrderCounts).toHaveBeenCalledTimes(1);
    expect(view.orders.value.map((order) => order.id)).toEqual(['7']);
    expect(view.counts.value).toEqual(counts);
    expect(view.loading.value).toBe(false);
  });

  it.each([
    ['another tab', '3', () => locale()],
    ['another language', '', () => 'ko'],
  ])('leaves answers for %s unused', async (_case, state, language) => {
    await enterOrders(route(''));
    expect(takeOrdersEntry(state, language())).toBeNull();
    // Taken once: nothing is left for a later view either.
    expect(takeOrdersEntry('', locale())).toBeNull();
  });

  it('without a session asks nothing and goes on at once', async () => {
    auth.isAuthenticated = false;
    await enterOrders(route('1'));
    expect(loadOrders).not.toHaveBeenCalled();
    expect(takeOrdersEntry('1', locale())).toBeNull();
  });

  it('waits for slow answers only a short while, and the view still gets them', async () => {
    vi.useFakeTimers();
    let answer!: (value: OrdersPage) => void;
    vi.mocked(loadOrders).mockReturnValue(new Promise((resolve) => (answer = resolve)));
    let entered = false;
    void enterOrders(route('')).then(() => (entered = true));
    await vi.advanceTimersByTimeAsync(ORDERS_ENTRY_WAIT_MS - 1);
    expect(entered).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(entered).toBe(true);

    const view = ordersView('');
    expect(view.loading.value).toBe(true);
    answer(page('9'));
    await settle();
    expect(view.orders.value.map((order) => order.id)).toEqual(['9']);
    expect(loadOrders).toHaveBeenCalledTimes(1);
  });

  it('goes on after a failure, which the view then shows', async () => {
    vi.mocked(loadOrderCounts).mockRejectedValue(new Error('down'));
    await enterOrders(route(''));
    const view = ordersView('');
    await settle();
    expect(view.error.value).toBe('mall.ordersError');
    expect(view.loading.value).toBe(false);
  });
});
