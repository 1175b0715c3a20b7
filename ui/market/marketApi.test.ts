import { beforeEach, describe, expect, it, vi } from 'vitest';
import { apiGetPage, apiPostForm, getSessionToken } from '../core/api';
import { loadMarketItems, MARKET_PAGE_SIZE } from './marketApi';

vi.mock('../core/api', () => ({
  apiGet: vi.fn(),
  apiGetPage: vi.fn(),
  apiPostForm: vi.fn(),
  getSessionToken: vi.fn(),
}));
const getPage = vi.mocked(apiGetPage);
const post = vi.mocked(apiPostForm);
const token = vi.mocked(getSessionToken);

const query = {
  keyword: '  ',
  categoryId: '',
  sort: 'latest' as const,
  page: 1,
  limit: MARKET_PAGE_SIZE,
};
const page = (list: unknown[] | undefined, pageTotal = 0) => ({
  data: list === undefined ? {} : { items_list: list },
  hasMore: false,
  pageTotal,
});

beforeEach(() => {
  vi.resetAllMocks();
  token.mockReturnValue('');
});

describe('loadMarketItems', () => {
  it('asks in the locale content language first and drops blank filters', async () => {
    getPage.mockResolvedValueOnce(page([{ items_id: 1 }], 1));
    await loadMarketItems('ko', { ...query, categoryId: '4', sort: 'price_desc' });
    expect(getPage).toHaveBeenCalledTimes(1);
    expect(getPage).toHaveBeenCalledWith('used_home', 'items_list', {
      curpage: 1,
      limit: 30,
      keyword: '',
      gc_id: '4',
      sort: 'price_desc',
      sale_scene: 'personal_used',
      include_completed: 0,
      locale: 'ko',
      lang: 'ko',
      content_lang: 'ko',
    });
  });

  it.each([
    { name: 'missing list, no pages', first: page(undefined), retried: true },
    { name: 'empty list, no pages', first: page([]), retried: true },
    { name: 'empty list but pages exist', first: page([], 3), retried: false },
  ])('$name: retried without content_lang = $retried', async ({ first, retried }) => {
    getPage.mockResolvedValueOnce(first).mockResolvedValueOnce(page([]));
    const result = await loadMarketItems('zh-Hans', query);
    expect(getPage).toHaveBeenCalledTimes(retried ? 2 : 1);
    expect(getPage.mock.calls[0][2]).toMatchObject({ content_lang: 'zh' });
    if (retried) expect(getPage.mock.calls[1][2]).not.toHaveProperty('content_lang');
    expect(result.items).toEqual([]);
  });

  it('marks favourites with one request per page only when signed in', async () => {
    getPage.mockResolvedValue(
      page([{ items_id: 1 }, { items_id: '2' }, { items_name: 'no id' }], 1),
    );
    const unsigned = await loadMarketItems('zh-Hans', query);
    expect(post).not.toHaveBeenCalled();
    expect(unsigned.items.map((item) => item.favorite)).toEqual([undefined, undefined]);

    token.mockReturnValue('tok');
    post.mockResolvedValueOnce({ favorite_ids: [2] });
    const signed = await loadMarketItems('zh-Hans', query);
    expect(post).toHaveBeenCalledWith('member_favorites', 'favorites_check', { items_ids: '1,2' });
    expect(signed.items.map((item) => item.favorite)).toEqual([false, true]);

    post.mockRejectedValueOnce(new Error('API_ERROR'));
    const failed = await loadMarketItems('zh-Hans', query);
    expect(failed.items.map((item) => item.favorite)).toEqual([undefined, undefined]);
  });
});
