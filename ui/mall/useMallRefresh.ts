import { computed } from 'vue';
import type { MallCart } from './useMallCart';
import type { MallCatalog } from './useMallCatalog';

/** The channel refresh button: busy with the shown tab's load; a pending typed search is dropped. */
export function useMallRefresh(catalog: MallCatalog, cart: MallCart) {
  const busy = computed(() =>
    cart.tab.value === 'cart' ? cart.loading.value : catalog.loading.value,
  );

  function refresh() {
    if (busy.value) return;
    if (cart.tab.value === 'cart') {
      catalog.cancelSearch();
      cart.refresh();
    } else {
      catalog.refresh();
    }
  }

  return { busy, refresh };
}
