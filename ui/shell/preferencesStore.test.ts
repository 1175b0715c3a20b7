import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { i18n, initialCatalogueLocale } from './i18n';
import { usePreferencesStore } from './preferencesStore';

// An operating system whose dark-mode preference the test can switch.
function systemScheme(dark: boolean) {
  const listeners: (() => void)[] = [];
  const query = {
    get matches() {
      return dark;
    },
    addEventListener: (_type: string, listener: () => void) => listeners.push(listener),
  };
  vi.spyOn(window, 'matchMedia').mockReturnValue(query as unknown as MediaQueryList);
  return (next: boolean) => {
    dark = next;
    listeners.forEach((listener) => listener());
  };
}

const root = document.documentElement;

beforeEach(() => {
  setActivePinia(createPinia());
  root.removeAttribute('data-theme');
  root.style.colorScheme = '';
  root.lang = 'en';
  i18n.global.locale.value = 'zh-Hans';
});

describe('preferences', () => {
  it('starts from empty storage in Chinese following the system, and writes only the locale', () => {
    systemScheme(true);
    const preferences = usePreferencesStore();
    expect([preferences.locale, preferences.theme, preferences.isKorean]).toEqual([
      'zh-Hans',
      'system',
      false,
    ]);
    preferences.apply();
    expect(root.lang).toBe('zh-Hans');
    expect(root.dataset.theme).toBe('dark');
    expect(root.style.colorScheme).toBe('dark');
    expect(localStorage.getItem('vorlane.locale')).toBe('zh-Hans');
    expect(localStorage.getItem('vorlane.theme')).toBeNull();
  });

  it('restores stored choices and switches the catalogue, lang and storage together', () => {
    localStorage.setItem('vorlane.locale', 'ko');
    localStorage.setItem('vorlane.theme', 'light');
    systemScheme(true);
    expect(initialCatalogueLocale()).toBe('ko');
    const preferences = usePreferencesStore();
    preferences.apply();
    expect(i18n.global.t('nav.home')).toBe('중고');
    expect(root.dataset.theme).toBe('light');
    preferences.setLocale('zh-Hans');
    expect([i18n.global.t('nav.home'), root.lang, localStorage.getItem('vorlane.locale')]).toEqual([
      '闲置',
      'zh-Hans',
      'zh-Hans',
    ]);
  });

  it('follows the system only while the theme is "system"', () => {
    const switchSystem = systemScheme(false);
    const preferences = usePreferencesStore();
    preferences.apply();
    expect(root.dataset.theme).toBe('light');
    switchSystem(true);
    expect(root.dataset.theme).toBe('dark');
    preferences.setTheme('light');
    expect(localStorage.getItem('vorlane.theme')).toBe('light');
    expect(root.dataset.theme).toBe('light');
    switchSystem(false);
    switchSystem(true);
    expect(root.dataset.theme).toBe('light');
    preferences.setTheme('dark');
    expect([root.dataset.theme, root.style.colorScheme]).toEqual(['dark', 'dark']);
  });

  it('tells the host each theme choice, so its drop-downs and dialogs follow the page', () => {
    systemScheme(false);
    localStorage.setItem('vorlane.theme', 'sepia');
    const invoke = vi.fn(() => Promise.resolve(null));
    window.__VORLANE_HOST__ = { invoke };
    try {
      const preferences = usePreferencesStore();
      preferences.apply();
      preferences.setTheme('dark');
      preferences.setTheme('system');
      expect(invoke.mock.calls).toEqual([
        ['window_theme', { theme: 'light' }],
        ['window_theme', { theme: 'dark' }],
        ['window_theme', { theme: 'system' }],
      ]);
    } finally {
      delete window.__VORLANE_HOST__;
    }
  });

  it.each([
    ['ko', 'ko'],
    ['zh-Hans', 'zh-Hans'],
    ['KO', 'zh-Hans'],
    ['en', 'zh-Hans'],
  ])('starts the catalogue for a stored %j in %s', (stored, locale) => {
    localStorage.setItem('vorlane.locale', stored);
    expect(initialCatalogueLocale()).toBe(locale);
  });
});
