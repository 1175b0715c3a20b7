import { apiGet } from '../core/api';
import { cleanText, toNumber } from '../core/text';

export const MESSAGE_CATEGORY_KEYS = [
  'system',
  'interaction',
  'activity',
  'mall',
  'community',
] as const;

export type MessageCategoryKey = (typeof MESSAGE_CATEGORY_KEYS)[number];

export interface MessageCategory {
  key: MessageCategoryKey;
  count: number;
  preview: string;
  displayTime: string;
}

const MODULE = 'member_message_center';

function record(value: unknown): Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : {};
}

// Always the five categories in their fixed order, whatever the reply holds or lacks.
export function messageCategories(data: unknown, locale: string): MessageCategory[] {
  const categories = record(record(data).categories);
  return MESSAGE_CATEGORY_KEYS.map((key) => {
    const entry = record(categories[key]);
    return {
      key,
      count: toNumber(entry.count),
      preview: cleanText(entry.preview, locale),
      displayTime: cleanText(entry.display_time, locale),
    };
  });
}

export async function loadMessageSummary(locale: string): Promise<MessageCategory[]> {
  const data = await apiGet(MODULE, 'summary', { locale, lang: locale });
  return messageCategories(data, locale);
}

export function unreadTotal(categories: readonly MessageCategory[]): number {
  return categories.reduce((sum, category) => sum + category.count, 0);
}
