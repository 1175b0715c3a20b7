import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, ref } from 'vue';
import { KEYWORD_PAUSE_MS } from '../core/paging';
import { loadCart, loadMallCategories, loadMallProduct, loadMallProducts } from './mallApi';
import { buildMallProduct } from './mallRecords';
import { useMallCart } from './useMallCart';
import { useMallCatalog } from './useMallCatalog';
import { useMallRefresh } from './useMallRefresh';

vi.mock('./mallApi', () => ({
  loadMallCategories: vi.fn(),
  loadMallProducts: vi.fn(),
  loadMallProduct: vi.fn(),
  loadCart: vi.fn(),
}));

function setup(signedIn: boolean) {
  const feedback = { error: ref(''), notice: ref('') };
  return effectScope().run(() => {
    const locale = ref('zh-Hans');
    const catalog = useMallCatalog(locale, feedback, () => 'mall.loadError');
    const cart = useMallCart(locale, ref(signedIn), feedback, (key) => key);
    return { catalog, cart, feedback, ...useMallRefresh(catalog, cart) };
  })!;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.mocked(loadMallCategories).mockReset().mockResolvedValue([]);
  vi.mocked(loadMallProducts).mockReset().mockResolvedValue({ products: [], hasMore: false });
  vi.mocked(loadMallProduct)
    .mockReset()
    .mockImplementation(async (id) => buildMallProduct({ items_id: id }, 'zh-Hans'));
  vi.mocked(loadCart).mockReset().mockRejectedValue(new Error('401'));
});
afterEach(() => vi.useRealTimers());

describe('mall refresh', () => {
  // A keyword is typed, then the refresh button is pressed before the typing pause ends.
  it.each([
    { tab: 'catalog', signedIn: false, catalogueLoads: 1, cartAsks: 0, error: '' },
    { tab: 'cart', signedIn: true, catalogueLoads: 0, cartAsks: 1, error: 'mall.cartError' },
    { tab: 'cart', signedIn: false, catalogueLoads: 0, cartAsks: 0, error: '' },
  ] as const)(
    'in the $tab tab, signed in $signedIn',
    async ({ tab, signedIn, catalogueLoads, cartAsks, error }) => {
      const mall = setup(signedIn);
      mall.cart.showTab(tab);
      await vi.runAllTimersAsync();
      vi.mocked(loadCart).mockClear();
      mall.catalog.keyword.value = '冷面';
      mall.refresh();
      await vi.advanceTimersByTimeAsync(KEYWORD_PAUSE_MS * 2);
      expect(loadMallProducts).toHaveBeenCalledTimes(catalogueLoads);
      expect(loadCart).toHaveBeenCalledTimes(cartAsks);
      expect(mall.feedback.error.value).toBe(error);
    },
  );
});
