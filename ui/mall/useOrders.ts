import { reactive, ref, watch, type Ref } from 'vue';
import type { MallOrder, OrderCounts } from './orderRecords';
import { appendUnlisted, distanceToEnd } from '../core/paging';
import { takeOrdersEntry } from './ordersEntry';
import { loadOrderCounts, loadOrders } from './ordersApi';

export const ORDERS_MORE_DISTANCE_PX = 300;

type Translate = (key: string) => string;

/** The member's orders under one state tab, the tab counts, paging and paying an unpaid order. */
export function useOrders(
  locale: Ref<string>,
  signedIn: Ref<boolean>,
  initialState: string,
  replaceQuery: (state: string) => void,
  t: Translate,
) {
  const orders = ref<MallOrder[]>([]);
  const counts = ref<OrderCounts | null>(null);
  const stateFilter = ref(initialState);
  const page = ref(1);
  const hasMore = ref(false);
  const loading = ref(false);
  const loadingMore = ref(false);
  const error = ref('');
  const notice = ref('');
  const payment = reactive({ open: false, paySn: '', amount: 0 });
  let generation = 0;
  // Asked for by the route on entry; used by the first load when it is for the same tab.
  let entry = takeOrdersEntry(initialState, locale.value);

  async function load() {
    if (!signedIn.value) return;
    const current = ++generation;
    loading.value = true;
    error.value = '';
    notice.value = '';
    const started = entry;
    entry = null;
    try {
      const [result, summary] = await (started ??
        Promise.all([
          loadOrders(stateFilter.value, 1, locale.value),
          loadOrderCounts(locale.value),
        ]));
      if (current !== generation) return;
      orders.value = result.orders;
      counts.value = summary;
      page.value = 1;
      hasMore.value = result.hasMore;
    } catch {
      if (current === generation) error.value = t('mall.ordersError');
    } finally {
      if (current === generation) loading.value = false;
    }
  }

  async function loadMore() {
    if (loading.value || loadingMore.value || !hasMore.value) return;
    const current = generation;
    loadingMore.value = true;
    try {
      const next = page.value + 1;
      const result = await loadOrders(stateFilter.value, next, locale.value);
      if (current !== generation) return;
      orders.value = appendUnlisted(orders.value, result.orders);
      page.value = next;
      hasMore.value = result.hasMore;
    } catch {
      // A failed further page changes nothing.
    } finally {
      loadingMore.value = false;
    }
  }

  function onScroll(event: Event) {
    if (distanceToEnd(event.target as HTMLElement) <= ORDERS_MORE_DISTANCE_PX) {
      void loadMore();
    }
  }

  function chooseTab(value: string) {
    if (value === stateFilter.value) return;
    stateFilter.value = value;
    replaceQuery(value);
    void load();
  }

  function pay(order: MallOrder) {
    Object.assign(payment, { open: true, paySn: order.paySn, amount: order.amount });
  }

  function paymentCompleted() {
    payment.open = false;
    void load();
    notice.value = t('mall.paidNotice');
  }

  function paymentClosed() {
    payment.open = false;
  }

  watch([signedIn, locale], () => void load(), { immediate: true });

  return {
    orders,
    counts,
    stateFilter,
    page,
    hasMore,
    loading,
    loadingMore,
    error,
    notice,
    payment,
    load,
    loadMore,
    onScroll,
    chooseTab,
    pay,
    paymentCompleted,
    paymentClosed,
  };
}
