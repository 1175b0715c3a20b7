// The message centre's lists: categories, conversations and the notices of one category.
import { ref } from 'vue';
import type { Ref } from 'vue';
import { distanceToEnd } from '../core/paging';
import {
  loadChatConversations,
  loadMessageItems,
  loadMessageSummary,
  markMessagesRead,
  unreadTotal,
  type MessageCategory,
  type MessageCategoryKey,
} from './messageApi';
import type { MessageEntry } from './messageEntry';
import type { Chat } from './useChat';

export const LOAD_MORE_DISTANCE_PX = 300;

export function useMessageCentre(
  locale: Ref<string>,
  isAuthenticated: Ref<boolean>,
  chat: Pick<Chat, 'activeChat' | 'open' | 'close' | 'takeHandOff'>,
  t: (key: string) => string,
) {
  const categories = ref<MessageCategory[]>([]);
  const conversations = ref<MessageEntry[]>([]);
  const notices = ref<MessageEntry[]>([]);
  const activeCategory = ref<MessageCategoryKey>('interaction');
  const loading = ref(false);
  const loadingMore = ref(false);
  const error = ref('');
  const page = ref(1);
  const hasMore = ref(false);
  let selection = 0;

  async function fullLoad(): Promise<void> {
    if (!isAuthenticated.value) return;
    loading.value = true;
    error.value = '';
    try {
      const [summary, list, items] = await Promise.all([
        loadMessageSummary(locale.value),
        loadChatConversations(locale.value),
        loadMessageItems(locale.value, activeCategory.value, 1),
      ]);
      categories.value = summary;
      conversations.value = list;
      notices.value = items.entries;
      page.value = 1;
      hasMore.value = items.hasMore;
      const handed = await chat.takeHandOff(list);
      if (handed) await chat.open(handed);
    } catch {
      error.value = t('messages.loadError');
    } finally {
      loading.value = false;
    }
  }

  async function selectCategory(key: MessageCategoryKey): Promise<void> {
    chat.close();
    activeCategory.value = key;
    if (!isAuthenticated.value) return;
    const mine = ++selection;
    loading.value = true;
    try {
      const items = await loadMessageItems(locale.value, key, 1);
      // Only the category selected last fills the list.
      if (mine === selection) {
        notices.value = items.entries;
        page.value = 1;
        hasMore.value = items.hasMore;
      }
      await markMessagesRead(key);
      categories.value = await loadMessageSummary(locale.value);
    } catch {
      // Whatever was not replaced keeps its value.
    } finally {
      loading.value = false;
    }
  }

  async function loadMore(): Promise<void> {
    if (loading.value || loadingMore.value || !hasMore.value) return;
    const key = activeCategory.value;
    const mine = selection;
    loadingMore.value = true;
    try {
      const next = await loadMessageItems(locale.value, key, page.value + 1);
      if (mine === selection && key === activeCategory.value) {
        const shown = new Set(notices.value.map((entry) => entry.id));
        notices.value = [...notices.value, ...next.entries.filter((entry) => !shown.has(entry.id))];
        page.value += 1;
        hasMore.value = next.hasMore;
      }
    } catch {
      // Nothing shown; the next scroll or click tries again.
    } finally {
      loadingMore.value = false;
    }
  }

  function onScroll(element: HTMLElement): void {
    if (chat.activeChat.value) return;
    if (distanceToEnd(element) < LOAD_MORE_DISTANCE_PX) {
      void loadMore();
    }
  }

  async function reloadConversations(): Promise<void> {
    conversations.value = await loadChatConversations(locale.value);
  }

  return {
    categories,
    conversations,
    notices,
    activeCategory,
    loading,
    loadingMore,
    error,
    page,
    hasMore,
    total: () => unreadTotal(categories.value),
    fullLoad,
    selectCategory,
    loadMore,
    onScroll,
    reloadConversations,
  };
}
