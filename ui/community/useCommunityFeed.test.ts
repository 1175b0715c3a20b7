import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, ref } from 'vue';
import { loadCommunityFeed, type FeedPage } from './communityApi';
import { buildCommunityPost } from './communityPost';
import { useCommunityFeed } from './useCommunityFeed';

vi.mock('./communityApi', () => ({ loadCommunityFeed: vi.fn() }));
const loadFeed = vi.mocked(loadCommunityFeed);

const posts = (...ids: string[]) => ids.map((id) => buildCommunityPost({ id }, 'zh-Hans'));
const chips = [{ id: '22', name: '邻里生活' }];
const page = (ids: string[], hasMore = true, categories = chips): FeedPage => ({
  posts: posts(...ids),
  categories,
  hasMore,
});

function setup() {
  const selection = { select: vi.fn(async () => undefined), clear: vi.fn() };
  const scope = effectScope();
  const feed = scope.run(() => useCommunityFeed(ref('zh-Hans'), selection, () => 'load error'))!;
  return { selection, feed, scope };
}

beforeEach(() => {
  vi.useFakeTimers();
  loadFeed.mockReset();
});
afterEach(() => vi.useRealTimers());

describe('community feed', () => {
  it('loads the first page, selects its first post and shows the error with an empty feed on failure', async () => {
    const { feed, selection } = setup();
    loadFeed.mockResolvedValueOnce(page(['1', '2']));
    await feed.reload();
    expect(feed.posts.value.map((p) => p.id)).toEqual(['1', '2']);
    expect(feed.categories.value).toEqual(chips);
    expect(selection.select).toHaveBeenCalledWith(feed.posts.value[0]);

    loadFeed.mockRejectedValueOnce(new Error('INVALID_SERVER_RESPONSE'));
    await feed.reload();
    expect(feed.error.value).toBe('load error');
    expect(feed.posts.value).toEqual([]);
    expect(selection.clear).toHaveBeenCalled();
    expect(feed.loading.value).toBe(false);
  });

  it.each([
    ['a category is selected: chips stay', '22', chips],
    ['no category: chips empty', '', []],
  ])('a reply without categories when %s', async (_name, categoryId, expected) => {
    const { feed } = setup();
    loadFeed.mockResolvedValueOnce(page(['1']));
    await feed.reload();
    feed.categoryId.value = categoryId;
    loadFeed.mockResolvedValueOnce(page(['2'], false, []));
    await feed.reload();
    expect(feed.categories.value).toEqual(expected);
  });

  it('merges further pages by id and keeps the page on failure', async () => {
    const { feed } = setup();
    loadFeed.mockResolvedValueOnce(page(['1', '2']));
    await feed.reload();
    loadFeed.mockResolvedValueOnce(page(['2', '3']));
    await feed.loadMore();
    expect(feed.posts.value.map((p) => p.id)).toEqual(['1', '2', '3']);
    expect(feed.page.value).toBe(2);
    loadFeed.mockRejectedValueOnce(new Error('x'));
    await feed.loadMore();
    expect(feed.page.value).toBe(2);
    expect(feed.hasMore.value).toBe(true);
    expect(loadFeed.mock.calls.at(-1)?.[1]).toMatchObject({ page: 3 });
    loadFeed.mockResolvedValueOnce(page(['4'], false));
    await feed.loadMore();
    await feed.loadMore();
    expect(feed.hasMore.value).toBe(false);
    expect(loadFeed).toHaveBeenCalledTimes(4);
  });

  it('loads 450 ms after the last keystroke, and at once on a committed search', async () => {
    const { feed } = setup();
    loadFeed.mockResolvedValue(page(['1']));
    feed.keyword.value = '冷';
    await vi.advanceTimersByTimeAsync(300);
    feed.keyword.value = '冷面 ';
    await vi.advanceTimersByTimeAsync(449);
    expect(loadFeed).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(loadFeed).toHaveBeenCalledTimes(1);
    expect(loadFeed.mock.calls[0][1]).toMatchObject({ keyword: '冷面', page: 1 });

    feed.keyword.value = '米肠';
    feed.searchNow();
    await vi.advanceTimersByTimeAsync(1000);
    expect(loadFeed).toHaveBeenCalledTimes(2);
  });

  it('drops a first page that a newer load replaced', async () => {
    const { feed } = setup();
    let answerOld!: (value: FeedPage) => void;
    loadFeed.mockReturnValueOnce(new Promise((resolve) => (answerOld = resolve)));
    const old = feed.reload();
    loadFeed.mockResolvedValueOnce(page(['new']));
    await feed.reload();
    answerOld(page(['old']));
    await old;
    expect(feed.posts.value.map((p) => p.id)).toEqual(['new']);
  });
});
