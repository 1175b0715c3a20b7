import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, ref } from 'vue';
import { deferred } from '../core/deferred';
import { HAND_OFF_KEYS } from '../shell/handOff';
import { loadMallCategories, loadMallProduct, loadMallProducts, type MallPage } from './mallApi';
import { buildMallProduct, type MallProduct } from './mallRecords';
import { useMallCatalog } from './useMallCatalog';

vi.mock('./mallApi', () => ({
  loadMallCategories: vi.fn(),
  loadMallProducts: vi.fn(),
  loadMallProduct: vi.fn(),
}));

const product = (id: string, extra: Record<string, unknown> = {}) =>
  buildMallProduct({ items_id: id, items_name: `p${id}|p${id}`, ...extra }, 'zh-Hans');
const page = (ids: string[], hasMore = true): MallPage => ({
  products: ids.map((id) => product(id)),
  hasMore,
});

function setup() {
  const feedback = { error: ref(''), notice: ref('') };
  const catalog = effectScope().run(() =>
    useMallCatalog(ref('zh-Hans'), feedback, () => 'load error'),
  )!;
  return { catalog, feedback };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.mocked(loadMallCategories)
    .mockReset()
    .mockResolvedValue([{ id: '201', name: 'c' }]);
  vi.mocked(loadMallProducts)
    .mockReset()
    .mockResolvedValue(page(['1', '2']));
  vi.mocked(loadMallProduct)
    .mockReset()
    .mockImplementation(async (id) => product(id, { items_jingle: 'detail' }));
});
afterEach(() => vi.useRealTimers());

describe('mall catalogue', () => {
  it('loads categories and page 1, then selects the first product with its detail', async () => {
    const { catalog } = setup();
    await catalog.load();
    expect(catalog.categories.value).toHaveLength(1);
    expect(catalog.products.value.map((p) => p.id)).toEqual(['1', '2']);
    expect(catalog.selected.value?.id).toBe('1');
    expect(loadMallProduct).toHaveBeenCalledWith('1', 'zh-Hans');
    expect(catalog.loading.value).toBe(false);
  });

  it('keeps what succeeded and the selection when one call fails', async () => {
    const { catalog, feedback } = setup();
    await catalog.load();
    vi.mocked(loadMallCategories).mockRejectedValueOnce(new Error('x'));
    vi.mocked(loadMallProducts).mockResolvedValueOnce(page(['3']));
    await catalog.load();
    expect(feedback.error.value).toBe('load error');
    expect(catalog.products.value.map((p) => p.id)).toEqual(['3']);
    expect(catalog.categories.value).toHaveLength(1);
    expect(catalog.selected.value?.id).toBe('1');
  });

  it('drops the reply of a load that a newer one replaced', async () => {
    const { catalog } = setup();
    const old = deferred<MallPage>();
    vi.mocked(loadMallProducts)
      .mockReturnValueOnce(old.promise)
      .mockResolvedValueOnce(page(['9'], false));
    const first = catalog.load();
    const second = catalog.load();
    await second;
    old.resolve(page(['1', '2']));
    await first;
    expect(catalog.products.value.map((p) => p.id)).toEqual(['9']);
    expect(catalog.selected.value?.id).toBe('9');
    expect(catalog.hasMore.value).toBe(false);
  });

  it('shows the listed record at once and drops a detail that a later selection replaced', async () => {
    const { catalog, feedback } = setup();
    await catalog.load();
    const slow = deferred<MallProduct>();
    vi.mocked(loadMallProduct).mockReturnValueOnce(slow.promise);
    feedback.notice.value = 'added';
    catalog.quantity.value = 4;
    const first = catalog.selectProduct(catalog.products.value[1]);
    expect(catalog.selected.value?.id).toBe('2');
    expect(catalog.quantity.value).toBe(1);
    expect(feedback.notice.value).toBe('');
    await catalog.selectProduct(catalog.products.value[0]);
    slow.resolve(product('2', { items_jingle: 'late' }));
    await first;
    expect(catalog.selected.value?.id).toBe('1');
  });

  it('appends only new products from a further page and ignores a failed one', async () => {
    const { catalog } = setup();
    await catalog.load();
    vi.mocked(loadMallProducts).mockResolvedValueOnce(page(['2', '3'], false));
    await catalog.loadMore();
    expect(catalog.products.value.map((p) => p.id)).toEqual(['1', '2', '3']);
    expect(catalog.page.value).toBe(2);
    expect(catalog.hasMore.value).toBe(false);
    await catalog.loadMore();
    expect(loadMallProducts).toHaveBeenCalledTimes(2);
  });

  it('waits 450 ms after typing and loads at once on a committed search', async () => {
    const { catalog } = setup();
    catalog.keyword.value = ' 泡菜 ';
    await vi.advanceTimersByTimeAsync(449);
    expect(loadMallProducts).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(loadMallProducts).toHaveBeenCalledWith('zh-Hans', {
      page: 1,
      keyword: '泡菜',
      categoryId: '',
    });
    catalog.keyword.value = '김';
    catalog.searchNow();
    await vi.advanceTimersByTimeAsync(1000);
    expect(loadMallProducts).toHaveBeenCalledTimes(2);
  });

  it('puts a handed-over product at the head and selects it, reading the key once', async () => {
    sessionStorage.setItem(HAND_OFF_KEYS.mallProductId, '77');
    const { catalog } = setup();
    await catalog.enter();
    expect(sessionStorage.getItem(HAND_OFF_KEYS.mallProductId)).toBeNull();
    expect(catalog.products.value.map((p) => p.id)).toEqual(['77', '1', '2']);
    expect(catalog.selected.value?.id).toBe('77');
  });

  it('shows the load error when the handed-over product cannot be read', async () => {
    sessionStorage.setItem(HAND_OFF_KEYS.mallProductId, '77');
    vi.mocked(loadMallProduct).mockImplementation(async (id) => {
      if (id === '77') throw new Error('gone');
      return product(id);
    });
    const { catalog, feedback } = setup();
    await catalog.enter();
    expect(feedback.error.value).toBe('load error');
    expect(catalog.selected.value?.id).toBe('1');
  });

  it('keeps the quantity at least 1', () => {
    const { catalog } = setup();
    catalog.stepQuantity(-1);
    expect(catalog.quantity.value).toBe(1);
    catalog.stepQuantity(1);
    catalog.stepQuantity(1);
    expect(catalog.quantity.value).toBe(3);
  });
});
