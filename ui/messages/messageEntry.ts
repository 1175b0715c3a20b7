// Builds MessageEntry records (notices and conversations) from the service's records.
import { asList, asRecord, firstPresent, idText } from '../core/serviceRecord';
import { cleanText, cleanWritten, maskPhone, toNumber } from '../core/text';

export interface MessageEntry {
  id: string;
  title: string;
  preview: string;
  displayTime: string;
  unread: boolean;
  unreadCount: number;
  image: string;
  avatar: string;
  memberId: string;
  conversationKey: string;
  itemId: string;
  itemCommonId: string;
  saleScene: string;
  itemTitle: string;
  itemStatus: string;
}

/** Notices are cleaned for the locale; conversations keep Hangul in every locale. */
export type EntryKind = 'notice' | 'conversation';

// A preview may open with its speaker ("金美兰: 在吗"); a name there may be a phone number.
const SPEAKER = /^([^:：]*)([:：])/;

/**
 * A member's line as a preview shows it: whole, with a phone number masked where it names the
 * speaker. The line itself stays as written (a member may send a number on purpose).
 */
export function memberPreview(value: unknown): string {
  return cleanWritten(value).replace(
    SPEAKER,
    (_all, name: string, colon: string) => maskPhone(name) + colon,
  );
}

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

// Absent, false, the number 0 and the empty text are read; everything else (the text "0" too) is unread.
function unreadFlag(value: unknown): boolean {
  return !(value === undefined || value === null || value === false || value === 0 || value === '');
}

export function buildMessageEntry(source: unknown, kind: EntryKind, locale: string): MessageEntry {
  const record = asRecord(source);
  const item = asRecord(record.item);
  const notice = kind === 'notice';
  const title = firstPresent(record, 'title', 'member_name');
  const preview = firstPresent(record, 'preview', 'note', 'last_message');
  return {
    id: idText(firstPresent(record, 'id', 'conversation_key')),
    // A conversation is titled by the other member's name.
    title: notice ? cleanText(title, locale) : cleanWritten(maskPhone(title)),
    preview: notice ? cleanText(preview, locale) : memberPreview(preview),
    displayTime: cleanText(record.display_time, locale),
    unread: unreadFlag(record.unread),
    unreadCount: toNumber(record.unread_count),
    image: text(firstPresent(record, 'image', 'cover')),
    avatar: text(firstPresent(record, 'avatar')),
    memberId: idText(firstPresent(record, 'member_id')),
    conversationKey: text(firstPresent(record, 'conversation_key', 'support_conversation_key')),
    itemId: idText(firstPresent(item, 'items_id', 'itemsId')),
    itemCommonId: idText(firstPresent(item, 'items_commonid', 'itemsCommonId')),
    saleScene: text(firstPresent(item, 'sale_scene', 'saleScene')),
    itemTitle: cleanText(firstPresent(item, 'title', 'items_name'), locale),
    itemStatus: text(firstPresent(item, 'status', 'trade_status')),
  };
}

/** The kept entries of a list reply: rows with neither title nor preview are dropped. */
export function buildMessageEntries(
  items: unknown,
  kind: EntryKind,
  locale: string,
): MessageEntry[] {
  return asList(items)
    .map((record) => buildMessageEntry(record, kind, locale))
    .filter((entry) => entry.title !== '' || entry.preview !== '');
}

export function emptyEntry(): MessageEntry {
  return buildMessageEntry({}, 'conversation', 'zh-Hans');
}

/** The badge text of a category count. */
export function countBadge(count: number): string {
  return count > 99 ? '99+' : String(count);
}
