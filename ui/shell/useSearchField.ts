import { computed, onBeforeUnmount, ref, watch } from 'vue';
import { isSubmitEnter } from '../core/keys';
import {
  loadHistory,
  normaliseKeyword,
  saveHistory,
  visibleRecommendations,
  withKeyword,
  withoutKeyword,
} from './searchHistory';

export const BLUR_CLOSE_DELAY_MS = 120;

export interface SearchFieldProps {
  modelValue: string;
  placeholder: string;
  storageKey: string;
  recommendations?: readonly string[];
}

export interface SearchFieldEmit {
  (event: 'update:modelValue', value: string): void;
  (event: 'search', value: string): void;
}

export function useSearchField(props: SearchFieldProps, emit: SearchFieldEmit) {
  const history = ref<string[]>(loadHistory(props.storageKey));
  const panelOpen = ref(false);
  let blurTimer: ReturnType<typeof setTimeout> | undefined;

  const recommended = computed(() =>
    visibleRecommendations(props.recommendations ?? [], history.value),
  );
  const panelShown = computed(
    () => panelOpen.value && (history.value.length > 0 || recommended.value.length > 0),
  );

  function cancelBlurTimer() {
    if (blurTimer !== undefined) clearTimeout(blurTimer);
    blurTimer = undefined;
  }

  function remember(value: unknown) {
    if (!normaliseKeyword(value)) return;
    history.value = withKeyword(history.value, value);
    saveHistory(props.storageKey, history.value);
  }

  function search(value: unknown = props.modelValue) {
    const keyword = normaliseKeyword(value);
    if (!keyword) return;
    remember(keyword);
    emit('update:modelValue', keyword);
    emit('search', keyword);
    panelOpen.value = false;
  }

  function pick(keyword: string) {
    cancelBlurTimer();
    search(keyword);
  }

  function remove(keyword: string) {
    history.value = withoutKeyword(history.value, keyword);
    saveHistory(props.storageKey, history.value);
    panelOpen.value = true;
  }

  function clearAll() {
    history.value = [];
    saveHistory(props.storageKey, history.value);
    panelOpen.value = true;
  }

  function onFocus() {
    cancelBlurTimer();
    history.value = loadHistory(props.storageKey);
    panelOpen.value = true;
  }

  function onBlur() {
    cancelBlurTimer();
    blurTimer = setTimeout(() => {
      blurTimer = undefined;
      // A keyword typed and left without Enter still enters the history.
      remember(props.modelValue);
      panelOpen.value = false;
    }, BLUR_CLOSE_DELAY_MS);
  }

  function onKeydown(event: KeyboardEvent) {
    if (event.key === 'Enter') {
      // Enter that confirms an input method's composition is not a search.
      if (!isSubmitEnter(event)) return;
      event.preventDefault();
      search();
    } else if (event.key === 'Escape') {
      panelOpen.value = false;
    }
  }

  function onInput(event: Event) {
    emit('update:modelValue', (event.target as HTMLInputElement).value);
  }

  watch(
    () => props.storageKey,
    (key) => {
      history.value = loadHistory(key);
    },
  );

  onBeforeUnmount(cancelBlurTimer);

  return {
    history,
    recommended,
    panelOpen,
    panelShown,
    search,
    pick,
    remove,
    clearAll,
    onFocus,
    onBlur,
    onKeydown,
    onInput,
  };
}
