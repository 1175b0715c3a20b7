import { ref, type Ref } from 'vue';
import { loadMarketItem } from './marketApi';
import { overlayItem, type MarketItem } from './marketItem';

/** The selected item, its detail load, the detail cache and the request counter. */
export function useItemDetail(items: Ref<MarketItem[]>, locale: Ref<string>) {
  const selected = ref<MarketItem | null>(null);
  const detailLoading = ref(false);
  const detailCache = new Map<string, MarketItem>();
  let detailRequestCounter = 0;

  function isCurrent(request: number) {
    return request === detailRequestCounter;
  }

  function replaceInList(item: MarketItem) {
    const index = items.value.findIndex((entry) => entry.id === item.id);
    if (index >= 0) items.value[index] = overlayItem(items.value[index], item);
  }

  async function selectItem(item: MarketItem) {
    const request = ++detailRequestCounter;
    const cached = detailCache.get(item.id);
    if (cached) {
      selected.value = overlayItem(item, cached);
      detailLoading.value = false;
      return;
    }
    selected.value = item;
    detailLoading.value = true;
    try {
      const detail = await loadMarketItem(item.id, locale.value);
      if (!isCurrent(request) || selected.value?.id !== item.id) return;
      const merged = overlayItem(item, detail);
      detailCache.set(item.id, merged);
      selected.value = merged;
      replaceInList(merged);
    } catch {
      if (isCurrent(request)) selected.value = item;
    } finally {
      if (isCurrent(request)) detailLoading.value = false;
    }
  }

  function clearSelection() {
    selected.value = null;
  }

  /** Makes every detail reply still in flight stale. */
  function invalidateDetail() {
    detailRequestCounter++;
    detailLoading.value = false;
  }

  function clearDetailCache() {
    detailCache.clear();
  }

  /** Stores the selection after an action changed it, in the cache and on its card. */
  function updateSelected(change: Partial<MarketItem>) {
    if (!selected.value) return;
    const updated = { ...selected.value, ...change };
    selected.value = updated;
    const index = items.value.findIndex((entry) => entry.id === updated.id);
    if (index >= 0) items.value[index] = { ...items.value[index], ...change };
    detailCache.set(updated.id, { ...updated });
  }

  /** Shows an item loaded on its own (a hand-off), putting it at the top when it is not listed. */
  function showLoaded(item: MarketItem) {
    detailRequestCounter++;
    detailLoading.value = false;
    selected.value = item;
    if (!items.value.some((entry) => entry.id === item.id)) items.value.unshift(item);
  }

  return {
    selected,
    detailLoading,
    selectItem,
    clearSelection,
    invalidateDetail,
    clearDetailCache,
    updateSelected,
    showLoaded,
  };
}

export type ItemDetail = ReturnType<typeof useItemDetail>;
