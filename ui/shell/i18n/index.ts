import { createI18n } from 'vue-i18n';
import zhHans from './zh-Hans';
import ko from './ko';

export type AppLocale = 'zh-Hans' | 'ko';

export const DEFAULT_LOCALE: AppLocale = 'zh-Hans';
export const LOCALE_STORAGE_KEY = 'vorlane.locale';

function storedLocale(): string | null {
  try {
    return localStorage.getItem(LOCALE_STORAGE_KEY);
  } catch {
    return null;
  }
}

// The catalogue starts in Korean only for an exact "ko"; anything else reads as Chinese.
export function initialCatalogueLocale(): AppLocale {
  return storedLocale() === 'ko' ? 'ko' : DEFAULT_LOCALE;
}

export function createCatalogue(locale: string = initialCatalogueLocale()) {
  return createI18n({
    legacy: false,
    locale,
    fallbackLocale: DEFAULT_LOCALE,
    messages: { 'zh-Hans': zhHans, ko },
    missingWarn: false,
    fallbackWarn: false,
  });
}

export const i18n = createCatalogue();
