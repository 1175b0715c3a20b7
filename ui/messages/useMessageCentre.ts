// The message centre's lists: categories, conversations and the notices of one category.
import { ref } from 'vue';
import type { Ref } from 'vue';
import { appendUnlisted, distanceToEnd } from '../core/paging';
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
  // Raised by every full load, and by every full load or category choice: a reply that a later
  // one has overtaken changes nothing it would undo.
  let fullRun = 0;
  let listRun = 0;
  let running = 0;

  function begin(): void {
    running += 1;
    loading.value = true;
  }

  function end(): void {
    running -= 1;
    loading.value = running > 0;
  }

  async function fullLoad(): Promise<void> {
    if (!isAuthenticated.value) return;
    const mine = ++fullRun;
    const list = ++listRun;
    begin();
    error.value = '';
    try {
      const [summary, chats, items] = await Promise.all([
        loadMessageSummary(locale.value),
        loadChatConversations(locale.value),
        loadMessageItems(locale.value, activeCategory.value, 1),
      ]);
      if (mine !== fullRun) return;
      conversations.value = chats;
      // A category chosen meanwhile brings its own notices and summary.
      if (list !== listRun) return;
      categories.value = summary;
      notices.value = items.entries;
      page.value = 1;
      hasMore.value = items.hasMore;
      const handed = await chat.takeHandOff(chats);
      if (handed) await chat.open(handed);
    } catch {
      if (mine === fullRun) error.value = t('messages.loadError');
    } finally {
      end();
    }
  }

  async function selectCategory(key: MessageCategoryKey): Promise<void> {
    chat.close();
    activeCategory.value = key;
    if (!isAuthenticated.value) return;
    const mine = ++listRun;
    begin();
    try {
      const items = await loadMessageItems(locale.value, key, 1);
      // Only the category chosen last fills the list.
      if (mine === listRun) {
        notices.value = items.entries;
        page.value = 1;
        hasMore.value = items.hasMore;
      }
      await markMessagesRead(key);
      const summary = await loadMessageSummary(locale.value);
      if (mine === listRun) categories.value = summary;
    } catch {
      // Whatever was not replaced keeps its value.
    } finally {
      end();
    }
  }

  async function loadMore(): Promise<void> {
    if (loading.value || loadingMore.value || !hasMore.value) return;
    const key = activeCategory.value;
    const mine = listRun;
    loadingMore.value = true;
    try {
      const next = await loadMessageItems(locale.value, key, page.value + 1);
      if (mine === listRun) {
        notices.value = appendUnlisted(notices.value, next.entries);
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
