import { ref, watch, type Ref } from 'vue';
import { useAuthStore } from '../core/authStore';
import type { MemberSummary } from './memberSummary';
import { loadMemberSummary } from './profileApi';

/** The profile's counters; a failed load reads as no summary (every counter 0). */
export function useMemberSummary(locale: Ref<string>) {
  const auth = useAuthStore();
  const summary = ref<MemberSummary | null>(null);
  const loading = ref(false);
  let generation = 0;

  async function load(): Promise<void> {
    const run = ++generation;
    if (!auth.isAuthenticated) {
      summary.value = null;
      loading.value = false;
      return;
    }
    loading.value = true;
    try {
      const next = await loadMemberSummary(locale.value);
      if (run === generation) summary.value = next;
    } catch {
      if (run === generation) summary.value = null;
    } finally {
      if (run === generation) loading.value = false;
    }
  }

  watch(() => auth.isAuthenticated, load);
  return { summary, loading, load };
}
