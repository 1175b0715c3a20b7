import { onBeforeUnmount, ref, watch, type Ref } from 'vue';
import { appendUnlisted, distanceToEnd, keywordPause } from '../core/paging';
import { loadMarketCategories, loadMarketItems, MARKET_PAGE_SIZE } from './marketApi';
import type { MarketCategory, MarketItem, MarketSort } from './marketItem';

export const LOAD_MORE_DISTANCE_PX = 280;

export interface ListSelection {
  selectItem(item: MarketItem): unknown;
  clearSelection(): void;
  invalidateDetail(): void;
  clearDetailCache(): void;
}

function errorLine(error: unknown): string {
  return error instanceof Error ? `${error.name}: ${error.message}` : 'Unknown error';
}

/** The listing: filters, categories, the first page and endless paging. */
export function useMarketList(
  items: Ref<MarketItem[]>,
  locale: Ref<string>,
  selection: ListSelection,
  loadErrorText: () => string,
) {
  const keyword = ref('');
  const categoryId = ref('');
  const sort = ref<MarketSort>('latest');
  const categoriesExpanded = ref(false);
  const categories = ref<MarketCategory[]>([]);
  const listLoading = ref(false);
  const loadingMore = ref(false);
  const listError = ref('');
  const hasMore = ref(false);
  const page = ref(1);
  const pause = keywordPause(() => void reload());
  // Raised by every reload: a reply for older filters never lands on a newer list.
  let listGeneration = 0;

  function query(pageNumber: number) {
    return {
      keyword: keyword.value.trim(),
      categoryId: categoryId.value,
      sort: sort.value,
      page: pageNumber,
      limit: MARKET_PAGE_SIZE,
    };
  }

  async function loadCategories() {
    try {
      categories.value = await loadMarketCategories(locale.value);
    } catch {
      categories.value = [];
    }
  }

  async function reload() {
    const generation = ++listGeneration;
    listLoading.value = true;
    listError.value = '';
    page.value = 1;
    try {
      const result = await loadMarketItems(locale.value, query(1));
      if (generation !== listGeneration) return;
      items.value = result.items;
      hasMore.value = result.hasMore;
      if (result.items.length) void selection.selectItem(result.items[0]);
      else {
        selection.clearSelection();
        selection.invalidateDetail();
      }
    } catch (error) {
      console.error('[market] list request failed', errorLine(error));
      if (generation !== listGeneration) return;
      items.value = [];
      hasMore.value = false;
      selection.clearSelection();
      listError.value = loadErrorText();
    } finally {
      if (generation === listGeneration) listLoading.value = false;
    }
  }

  async function loadMore() {
    if (listLoading.value || loadingMore.value || !hasMore.value) return;
    loadingMore.value = true;
    const generation = listGeneration;
    try {
      const next = page.value + 1;
      const result = await loadMarketItems(locale.value, query(next));
      if (generation !== listGeneration) return;
      items.value = appendUnlisted(items.value, result.items);
      page.value = next;
      hasMore.value = result.hasMore;
    } catch {
      // A failed further page leaves the list as it was; the trigger works again.
    } finally {
      loadingMore.value = false;
    }
  }

  function onListScroll(event: Event) {
    if (distanceToEnd(event.target as HTMLElement) < LOAD_MORE_DISTANCE_PX) {
      void loadMore();
    }
  }

  function searchNow() {
    pause.now();
  }

  function chooseCategory(id: string) {
    if (id === categoryId.value) return;
    categoryId.value = id;
    void reload();
  }

  function chooseSort(value: MarketSort) {
    if (value === sort.value) return;
    sort.value = value;
    void reload();
  }

  function refresh() {
    if (listLoading.value) return;
    pause.cancel();
    selection.clearDetailCache();
    void loadCategories();
    void reload();
  }

  async function loadCategoriesThenList() {
    await loadCategories();
    await reload();
  }

  // Synchronous, so a search that also sets the keyword cancels the pause it would start.
  watch(keyword, pause.edited, { flush: 'sync' });
  watch(locale, () => {
    selection.clearDetailCache();
    void loadCategoriesThenList();
  });
  onBeforeUnmount(pause.cancel);

  return {
    keyword,
    categoryId,
    sort,
    categoriesExpanded,
    categories,
    listLoading,
    loadingMore,
    listError,
    hasMore,
    page,
    reload,
    loadMore,
    onListScroll,
    searchNow,
    chooseCategory,
    chooseSort,
    refresh,
    loadCategoriesThenList,
  };
}

export type MarketList = ReturnType<typeof useMarketList>;
