import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ref } from 'vue';
import { deferred } from '../core/deferred';
import { buildMarketItem, type MarketItem } from './marketItem';
import { useItemDetail } from './useItemDetail';
import { loadMarketItem } from './marketApi';

vi.mock('./marketApi', () => ({ loadMarketItem: vi.fn() }));
const load = vi.mocked(loadMarketItem);

function listItem(id: string, title = `item ${id}`): MarketItem {
  return buildMarketItem({ items_id: id, items_name: title }, 'zh-Hans');
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('item detail selection', () => {
  beforeEach(() => load.mockReset());

  it.each([
    ['in order', [0, 1, 2]],
    ['in reverse', [2, 1, 0]],
    ['last first', [2, 0, 1]],
  ])('three quick clicks answered %s show only the third', async (_, order) => {
    const items = ref([listItem('1'), listItem('2'), listItem('3')]);
    const detail = useItemDetail(items, ref('zh-Hans'));
    const replies = [deferred<MarketItem>(), deferred<MarketItem>(), deferred<MarketItem>()];
    replies.forEach((reply) => load.mockReturnValueOnce(reply.promise));

    const selections = items.value.map((item) => detail.selectItem(item));
    expect(load).toHaveBeenCalledTimes(3);
    for (const index of order) {
      replies[index].resolve({ ...listItem(String(index + 1), `detail ${index + 1}`), views: 9 });
      await flush();
    }
    await Promise.all(selections);

    expect(detail.selected.value).toMatchObject({ id: '3', title: 'detail 3', views: 9 });
    expect(detail.detailLoading.value).toBe(false);
    // Only the accepted reply reaches its card.
    expect(items.value.map((item) => item.title)).toEqual(['item 1', 'item 2', 'detail 3']);
  });

  it('serves a second selection from the cache without a request or busy mark', async () => {
    const items = ref([listItem('1'), listItem('2')]);
    const detail = useItemDetail(items, ref('zh-Hans'));
    load.mockResolvedValueOnce({
      ...listItem('1', 'detail 1'),
      sellerId: '5',
      favorite: undefined,
    });
    load.mockResolvedValueOnce(listItem('2'));
    items.value[0].favorite = true;

    await detail.selectItem(items.value[0]);
    await detail.selectItem(items.value[1]);
    load.mockClear();
    const again = detail.selectItem(items.value[0]);
    expect(detail.detailLoading.value).toBe(false);
    await again;

    expect(load).not.toHaveBeenCalled();
    expect(detail.selected.value).toMatchObject({
      title: 'detail 1',
      sellerId: '5',
      favorite: true,
    });
  });

  it('keeps the list record on a failed load and drops replies after an invalidation', async () => {
    const items = ref([listItem('1')]);
    const detail = useItemDetail(items, ref('zh-Hans'));
    load.mockRejectedValueOnce(new Error('INVALID_SERVER_RESPONSE'));
    await detail.selectItem(items.value[0]);
    expect(detail.selected.value).toEqual(items.value[0]);
    expect(detail.detailLoading.value).toBe(false);

    const late = deferred<MarketItem>();
    load.mockReturnValueOnce(late.promise);
    const selection = detail.selectItem(items.value[0]);
    detail.invalidateDetail();
    detail.clearSelection();
    late.resolve(listItem('1', 'late'));
    await selection;
    expect(detail.selected.value).toBeNull();
    expect(items.value[0].title).toBe('item 1');
  });
});
