import { ref, watch } from 'vue';
import type { Ref } from 'vue';
import { loadMessageSummary, unreadTotal as sumCounts } from '../messages/messageApi';

// The messages badge: summed once asked, then again on every sign-in, sign-out and locale switch.
export function useUnreadTotal(isAuthenticated: Ref<boolean>, locale: Ref<string>) {
  const total = ref(0);
  let generation = 0;

  async function refresh(): Promise<void> {
    const mine = ++generation;
    if (!isAuthenticated.value) {
      total.value = 0;
      return;
    }
    try {
      const categories = await loadMessageSummary(locale.value);
      if (mine === generation) total.value = sumCounts(categories);
    } catch {
      if (mine === generation) total.value = 0;
    }
  }

  function follow(): void {
    watch([isAuthenticated, locale], () => void refresh());
  }

  return { total, refresh, follow };
}
