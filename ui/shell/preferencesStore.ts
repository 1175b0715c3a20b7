import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { DEFAULT_LOCALE, LOCALE_STORAGE_KEY, i18n } from './i18n';
import type { AppLocale } from './i18n';
import { tellHostTheme } from './windowTheme';

export type ThemeChoice = 'system' | 'light' | 'dark';

export const THEME_STORAGE_KEY = 'vorlane.theme';
const DARK_QUERY = '(prefers-color-scheme: dark)';

function read(key: string): string {
  try {
    return localStorage.getItem(key) ?? '';
  } catch {
    return '';
  }
}

function write(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Storage may be full or disabled; the choice still applies to this page.
  }
}

function darkQuery(): MediaQueryList | null {
  return typeof window.matchMedia === 'function' ? window.matchMedia(DARK_QUERY) : null;
}

export const usePreferencesStore = defineStore('preferences', () => {
  const locale = ref(read(LOCALE_STORAGE_KEY) || DEFAULT_LOCALE);
  const theme = ref(read(THEME_STORAGE_KEY) || 'system');
  const isKorean = computed(() => locale.value === 'ko');
  let listening = false;

  function setLocale(next: string): void {
    locale.value = next;
    // A stored value other than the two locales is not checked; its texts fall back to Chinese.
    i18n.global.locale.value = next as AppLocale;
    document.documentElement.lang = next;
    write(LOCALE_STORAGE_KEY, next);
  }

  function applyTheme(): void {
    const dark =
      theme.value === 'dark' || (theme.value === 'system' && Boolean(darkQuery()?.matches));
    const scheme = dark ? 'dark' : 'light';
    document.documentElement.dataset.theme = scheme;
    document.documentElement.style.colorScheme = scheme;
  }

  function setTheme(next: string): void {
    theme.value = next;
    write(THEME_STORAGE_KEY, next);
    applyTheme();
    tellHostTheme(next);
  }

  function apply(): void {
    setLocale(locale.value);
    applyTheme();
    tellHostTheme(theme.value);
    if (listening) return;
    const query = darkQuery();
    if (!query) return;
    listening = true;
    query.addEventListener('change', () => {
      if (theme.value === 'system') applyTheme();
    });
  }

  return { locale, theme, isKorean, setLocale, setTheme, apply, applyTheme };
});
