import { apiGet, apiPostForm } from '../core/api';
import { cleanText, toNumber } from '../core/text';
import { buildMessageEntries, memberPreview, type MessageEntry } from './messageEntry';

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
      // The conversations' category previews the latest chat line, a member's words.
      preview:
        key === 'interaction' ? memberPreview(entry.preview) : cleanText(entry.preview, locale),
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

export const MESSAGE_PAGE_SIZE = 30;
export const CONVERSATION_LIMIT = 60;

export interface MessagePage {
  entries: MessageEntry[];
  hasMore: boolean;
}

export async function loadMessageItems(
  locale: string,
  type: MessageCategoryKey,
  page: number,
): Promise<MessagePage> {
  const data = await apiGet(MODULE, 'items', {
    locale,
    lang: locale,
    type,
    page,
    page_size: MESSAGE_PAGE_SIZE,
  });
  const entries = buildMessageEntries(record(data).items, 'notice', locale);
  // The service's own paging fields are not trusted: a full page means there may be more.
  return { entries, hasMore: entries.length >= MESSAGE_PAGE_SIZE };
}

export async function loadChatConversations(locale: string): Promise<MessageEntry[]> {
  const data = await apiGet(MODULE, 'chat_conversations', {
    locale,
    lang: locale,
    limit: CONVERSATION_LIMIT,
  });
  return buildMessageEntries(record(data).items, 'conversation', locale);
}

export async function markMessagesRead(type: MessageCategoryKey): Promise<void> {
  await apiPostForm(MODULE, 'mark_read', { type });
}
