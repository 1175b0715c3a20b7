import { onBeforeUnmount, ref } from 'vue';
import { MAX_IMAGES } from './publishForm';

/** The chosen images and their local previews; previews are released when replaced or dropped. */
export function usePublishImages() {
  const files = ref<File[]>([]);
  const previews = ref<string[]>([]);

  function release() {
    for (const url of previews.value) URL.revokeObjectURL(url);
    files.value = [];
    previews.value = [];
  }

  /** Each choice replaces the previous one; beyond nine the rest are ignored. */
  function choose(list: FileList | readonly File[] | null) {
    release();
    const chosen = Array.from(list ?? []).slice(0, MAX_IMAGES);
    files.value = chosen;
    previews.value = chosen.map((file) => URL.createObjectURL(file));
  }

  onBeforeUnmount(release);
  return { files, previews, choose, release };
}
