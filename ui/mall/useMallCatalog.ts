import { onScopeDispose, ref, watch, type Ref } from 'vue';
import { appendUnlisted, distanceToEnd, keywordPause } from '../core/paging';
import { HAND_OFF_KEYS, takeHandOff } from '../shell/handOff';
import { loadMallCategories, loadMallProduct, loadMallProducts } from './mallApi';
import type { MallCategory, MallProduct } from './mallRecords';

export const LOAD_MORE_DISTANCE_PX = 360;

export interface MallFeedback {
  error: Ref<string>;
  notice: Ref<string>;
}

/** The catalogue: categories, filters, the first page, further pages and the selected product. */
export function useMallCatalog(
  locale: Ref<string>,
  feedback: MallFeedback,
  loadErrorText: () => string,
) {
  const categories = ref<MallCategory[]>([]);
  const products = ref<MallProduct[]>([]);
  const selected = ref<MallProduct | null>(null);
  const categoryId = ref('');
  const keyword = ref('');
  const quantity = ref(1);
  const loading = ref(false);
  const loadingMore = ref(false);
  const page = ref(1);
  const hasMore = ref(false);
  const pause = keywordPause(() => void load());
  // Raised by every catalogue load and every selection: older replies are dropped.
  let loadGeneration = 0;
  let detailRequest = 0;

  function query(pageNumber: number) {
    return { page: pageNumber, keyword: keyword.value.trim(), categoryId: categoryId.value };
  }

  async function load() {
    const generation = ++loadGeneration;
    const current = () => generation === loadGeneration;
    loading.value = true;
    feedback.error.value = '';
    try {
      await Promise.all([
        loadMallCategories(locale.value).then((list) => {
          if (current()) categories.value = list;
        }),
        loadMallProducts(locale.value, query(1)).then((result) => {
          if (!current()) return;
          products.value = result.products;
          page.value = 1;
          hasMore.value = result.hasMore;
        }),
      ]);
      if (!current()) return;
      const first = products.value[0];
      const request = ++detailRequest;
      if (!first) {
        selected.value = null;
        return;
      }
      const detail = await loadMallProduct(first.id, locale.value);
      if (current() && request === detailRequest) {
        selected.value = detail;
        quantity.value = 1;
      }
    } catch {
      if (current()) feedback.error.value = loadErrorText();
    } finally {
      if (current()) loading.value = false;
    }
  }

  async function loadMore() {
    if (loading.value || loadingMore.value || !hasMore.value) return;
    loadingMore.value = true;
    const generation = loadGeneration;
    try {
      const next = page.value + 1;
      const result = await loadMallProducts(locale.value, query(next));
      if (generation !== loadGeneration) return;
      products.value = appendUnlisted(products.value, result.products);
      page.value = next;
      hasMore.value = result.hasMore;
    } catch {
      // A failed further page changes nothing.
    } finally {
      loadingMore.value = false;
    }
  }

  function onScroll(event: Event) {
    if (distanceToEnd(event.target as HTMLElement) <= LOAD_MORE_DISTANCE_PX) {
      void loadMore();
    }
  }

  async function selectProduct(product: MallProduct) {
    const request = ++detailRequest;
    selected.value = product;
    quantity.value = 1;
    feedback.notice.value = '';
    try {
      const detail = await loadMallProduct(product.id, locale.value);
      if (request === detailRequest) selected.value = detail;
    } catch {
      // The listed record stays.
    }
  }

  /** The shown product read again (its stock after an order); the quantity stays as chosen. */
  async function reloadSelected() {
    const shown = selected.value;
    if (!shown) return;
    const request = ++detailRequest;
    try {
      const detail = await loadMallProduct(shown.id, locale.value);
      if (request === detailRequest) selected.value = detail;
    } catch {
      // The product stays as shown.
    }
  }

  /** Entry: the hand-off is read once, then the catalogue, then the handed product. */
  async function enter() {
    const handedId = (takeHandOff(HAND_OFF_KEYS.mallProductId) ?? '').trim();
    await load();
    if (!handedId) return;
    const request = ++detailRequest;
    try {
      const product = await loadMallProduct(handedId, locale.value);
      if (request !== detailRequest) return;
      selected.value = product;
      quantity.value = 1;
      if (!products.value.some((entry) => entry.id === product.id)) {
        products.value = [product, ...products.value];
      }
    } catch {
      feedback.error.value = loadErrorText();
    }
  }

  function searchNow() {
    pause.now();
  }

  function chooseCategory(id: string) {
    if (id === categoryId.value) return;
    categoryId.value = id;
    void load();
  }

  function refresh() {
    if (loading.value) return;
    pause.now();
  }

  function stepQuantity(delta: number) {
    quantity.value = Math.max(1, quantity.value + delta);
  }

  // Synchronous, so a committed search that also sets the keyword cancels the pause it starts.
  watch(keyword, () => pause.edited(), { flush: 'sync' });
  watch(locale, () => void load());
  onScopeDispose(pause.cancel);

  return {
    categories,
    products,
    selected,
    categoryId,
    keyword,
    quantity,
    loading,
    loadingMore,
    page,
    hasMore,
    load,
    loadMore,
    onScroll,
    selectProduct,
    reloadSelected,
    enter,
    searchNow,
    cancelSearch: pause.cancel,
    chooseCategory,
    refresh,
    stepQuantity,
  };
}

export type MallCatalog = ReturnType<typeof useMallCatalog>;
