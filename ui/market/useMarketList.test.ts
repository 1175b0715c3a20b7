import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, nextTick, ref } from 'vue';
import { loadMarketCategories, loadMarketItems, type MarketPage } from './marketApi';
import { buildMarketItem, type MarketItem } from './marketItem';
import { useMarketList } from './useMarketList';

vi.mock('./marketApi', () => ({
  MARKET_PAGE_SIZE: 30,
  loadMarketCategories: vi.fn(),
  loadMarketItems: vi.fn(),
}));
const loadItems = vi.mocked(loadMarketItems);

const items = (...ids: string[]) => ids.map((id) => buildMarketItem({ items_id: id }, 'zh-Hans'));
const page = (ids: string[], hasMore = true): MarketPage => ({
  items: items(...ids),
  hasMore,
  pageTotal: 3,
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((ok) => (resolve = ok));
  return { promise, resolve };
}

function setup() {
  const list = ref<MarketItem[]>([]);
  const selection = {
    selectItem: vi.fn(),
    clearSelection: vi.fn(),
    invalidateDetail: vi.fn(),
    clearDetailCache: vi.fn(),
  };
  const scope = effectScope();
  const market = scope.run(() =>
    useMarketList(list, ref('zh-Hans'), selection, () => 'load error'),
  )!;
  return { list, selection, market, scope };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.mocked(loadMarketCategories).mockResolvedValue([]);
  loadItems.mockReset();
});
afterEach(() => vi.useRealTimers());

describe('market listing', () => {
  it('writes one console line, empties the list and shows the error when the first page fails', async () => {
    const { list, selection, market } = setup();
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    list.value = items('1');
    loadItems.mockRejectedValueOnce(new TypeError('Failed to fetch'));
    await market.reload();
    expect(log).toHaveBeenCalledTimes(1);
    expect(log).toHaveBeenCalledWith('[market] list request failed', 'TypeError: Failed to fetch');
    expect(list.value).toEqual([]);
    expect(market.listError.value).toBe('load error');
    expect(selection.clearSelection).toHaveBeenCalled();
    log.mockRestore();
  });

  it('reloads 450 ms after the last edit, sending the trimmed keyword', async () => {
    const { market } = setup();
    loadItems.mockResolvedValue(page([]));
    market.keyword.value = 'so';
    await vi.advanceTimersByTimeAsync(300);
    market.keyword.value = '   ';
    await vi.advanceTimersByTimeAsync(449);
    expect(loadItems).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(loadItems).toHaveBeenCalledTimes(1);
    expect(loadItems.mock.calls[0][1]).toMatchObject({ keyword: '', page: 1, limit: 30 });
  });

  it('a search cancels the pending pause and reloads once', async () => {
    const { market } = setup();
    loadItems.mockResolvedValue(page([]));
    market.keyword.value = 'bike';
    market.searchNow();
    await vi.advanceTimersByTimeAsync(1000);
    expect(loadItems).toHaveBeenCalledTimes(1);
  });

  it('appends only new ids from a further page and counts what is shown', async () => {
    const { list, market } = setup();
    loadItems
      .mockResolvedValueOnce(page(['1', '2', '3']))
      .mockResolvedValueOnce(page(['3', '4'], false));
    await market.reload();
    await market.loadMore();
    expect(list.value.map((item) => item.id)).toEqual(['1', '2', '3', '4']);
    expect(market.page.value).toBe(2);
    expect(market.hasMore.value).toBe(false);
    await market.loadMore();
    expect(loadItems).toHaveBeenCalledTimes(2);
  });

  it('keeps a failed further page silent and lets paging try again', async () => {
    const { list, market } = setup();
    loadItems.mockResolvedValueOnce(page(['1'])).mockRejectedValueOnce(new Error('x'));
    await market.reload();
    await market.loadMore();
    expect(list.value.map((item) => item.id)).toEqual(['1']);
    expect([market.page.value, market.hasMore.value, market.listError.value]).toEqual([
      1,
      true,
      '',
    ]);
    loadItems.mockResolvedValueOnce(page(['2']));
    await market.loadMore();
    expect(loadItems.mock.calls[2][1]).toMatchObject({ page: 2 });
  });

  it('drops the replies of a reload or further page that a newer reload overtook', async () => {
    const { list, market } = setup();
    loadItems.mockResolvedValueOnce(page(['1']));
    await market.reload();
    const oldMore = deferred<MarketPage>();
    const oldReload = deferred<MarketPage>();
    loadItems.mockReturnValueOnce(oldMore.promise);
    const more = market.loadMore();
    loadItems.mockReturnValueOnce(oldReload.promise).mockResolvedValueOnce(page(['new']));
    market.chooseCategory('7');
    market.chooseSort('price_asc');
    await vi.advanceTimersByTimeAsync(0);
    oldReload.resolve(page(['stale']));
    oldMore.resolve(page(['stale-more']));
    await more;
    await nextTick();
    expect(list.value.map((item) => item.id)).toEqual(['new']);
    expect(market.listLoading.value).toBe(false);
    expect(market.page.value).toBe(1);
  });

  it('ignores a click on the active category', async () => {
    const { market } = setup();
    market.chooseCategory('');
    expect(loadItems).not.toHaveBeenCalled();
  });
});
