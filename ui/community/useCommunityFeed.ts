import { onBeforeUnmount, ref, watch, type Ref } from 'vue';
import { appendUnlisted, distanceToEnd, keywordPause } from '../core/paging';
import { loadCommunityFeed } from './communityApi';
import type { CommunityCategory, CommunityPost } from './communityPost';

export const LOAD_MORE_DISTANCE_PX = 280;

export interface FeedSelection {
  select(post: CommunityPost): Promise<void>;
  clear(): void;
}

/** The feed: filters, categories, the first page and endless paging. */
export function useCommunityFeed(
  locale: Ref<string>,
  selection: FeedSelection,
  loadErrorText: () => string,
) {
  const posts = ref<CommunityPost[]>([]);
  const categories = ref<CommunityCategory[]>([]);
  const categoryId = ref('');
  const keyword = ref('');
  const categoriesExpanded = ref(false);
  const loading = ref(false);
  const loadingMore = ref(false);
  const error = ref('');
  const page = ref(1);
  const hasMore = ref(false);
  const pause = keywordPause(() => void reload());
  // Raised by every first-page load: a reply for older filters never lands on a newer feed.
  let generation = 0;

  function query(pageNumber: number) {
    return { page: pageNumber, categoryId: categoryId.value, keyword: keyword.value.trim() };
  }

  async function reload() {
    const current = ++generation;
    loading.value = true;
    error.value = '';
    try {
      const result = await loadCommunityFeed(locale.value, query(1));
      if (current !== generation) return;
      page.value = 1;
      hasMore.value = result.hasMore;
      posts.value = result.posts;
      // A filtered reply without categories keeps the chips.
      if (result.categories.length > 0 || categoryId.value === '') {
        categories.value = result.categories;
      }
      if (result.posts.length > 0) await selection.select(result.posts[0]);
      else selection.clear();
    } catch {
      if (current !== generation) return;
      error.value = loadErrorText();
      posts.value = [];
      selection.clear();
    } finally {
      if (current === generation) loading.value = false;
    }
  }

  async function loadMore() {
    if (loading.value || loadingMore.value || !hasMore.value) return;
    loadingMore.value = true;
    const current = generation;
    try {
      const next = page.value + 1;
      const result = await loadCommunityFeed(locale.value, query(next));
      if (current !== generation) return;
      posts.value = appendUnlisted(posts.value, result.posts);
      page.value = next;
      hasMore.value = result.hasMore;
    } catch {
      // A failed further page changes nothing; the next scroll or click tries it again.
    } finally {
      loadingMore.value = false;
    }
  }

  function onFeedScroll(event: Event) {
    if (distanceToEnd(event.target as HTMLElement) < LOAD_MORE_DISTANCE_PX) {
      void loadMore();
    }
  }

  function searchNow() {
    pause.now();
  }

  // A keyword set rather than typed is searched without the pause.
  function cancelKeywordTimer() {
    pause.cancel();
  }

  function refresh() {
    if (loading.value) return;
    searchNow();
  }

  function chooseCategory(id: string) {
    if (id === categoryId.value) return;
    categoryId.value = id;
    void reload();
  }

  // Synchronous, so a committed search that also sets the keyword cancels the pause it starts.
  watch(keyword, pause.edited, { flush: 'sync' });
  watch(locale, () => void reload());
  onBeforeUnmount(pause.cancel);

  return {
    posts,
    categories,
    categoryId,
    keyword,
    categoriesExpanded,
    loading,
    loadingMore,
    error,
    page,
    hasMore,
    reload,
    loadMore,
    onFeedScroll,
    searchNow,
    refresh,
    chooseCategory,
    cancelKeywordTimer,
  };
}

export type CommunityFeed = ReturnType<typeof useCommunityFeed>;
