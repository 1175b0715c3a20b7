import { computed, ref, type Ref } from 'vue';
import { loadPublishCategories } from './publishApi';
import { chosenCategory, type PublishCategory } from './publishForm';

/** The category levels of a used item: loading a stored path, and choosing at a level. */
export function usePublishCategories(locale: Ref<string>, failedText: () => string) {
  const levels = ref<PublishCategory[][]>([]);
  const path = ref<string[]>([]);
  const loading = ref(false);
  const error = ref('');
  const chosen = computed(() => chosenCategory(levels.value, path.value));
  const leafChosen = computed(() => chosen.value !== null && !chosen.value.hasChild);
  // What still keeps a used item from being published, once there are categories to choose from.
  const leafMissing = computed(() => levels.value.length > 0 && !leafChosen.value);

  /** Loads level 0, then each level the path names, as far as the path still exists. */
  async function loadForPath(wanted: readonly string[]) {
    loading.value = true;
    error.value = '';
    try {
      const loaded: PublishCategory[][] = [await loadPublishCategories('', locale.value)];
      const kept: string[] = [];
      for (const id of wanted) {
        const found = loaded[loaded.length - 1].find((category) => category.id === id);
        if (!found) break;
        kept.push(id);
        if (!found.hasChild) break;
        const children = await loadPublishCategories(id, locale.value);
        if (children.length === 0) break;
        loaded.push(children);
      }
      levels.value = loaded;
      path.value = kept;
    } catch {
      levels.value = [];
      path.value = [];
      error.value = failedText();
    } finally {
      loading.value = false;
    }
  }

  async function choose(level: number, id: string) {
    error.value = '';
    levels.value = levels.value.slice(0, level + 1);
    path.value = path.value.slice(0, level);
    if (!id) return;
    path.value = [...path.value, id];
    const category = levels.value[level]?.find((entry) => entry.id === id);
    if (!category?.hasChild) return;
    loading.value = true;
    try {
      const children = await loadPublishCategories(id, locale.value);
      if (children.length > 0) levels.value = [...levels.value, children];
    } catch {
      error.value = failedText();
    } finally {
      loading.value = false;
    }
  }

  /** After a publication: the top level stays, the choices go. */
  function reset() {
    levels.value = levels.value.slice(0, 1);
    path.value = [];
    error.value = '';
  }

  return {
    levels,
    path,
    loading,
    error,
    chosen,
    leafChosen,
    leafMissing,
    loadForPath,
    choose,
    reset,
  };
}

export type PublishCategories = ReturnType<typeof usePublishCategories>;
