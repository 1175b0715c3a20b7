// ChatMessage, the parameters that name a conversation, and the conversation a hand-off opens.
import { asRecord, firstPresent, idText } from '../core/serviceRecord';
import { cleanText, cleanWritten, maskPhone, toNumber } from '../core/text';
import type { ChatHandOff } from '../shell/handOff';
import type { MessageEntry } from './messageEntry';

export interface ChatMessage {
  id: string;
  content: string;
  fromName: string;
  avatar: string;
  isSelf: boolean;
  sentAt: string;
  messageType: string;
  mediaUrl: string;
}

export interface PreparedTradeChat {
  memberId: string;
  memberName: string;
  avatar: string;
  conversationKey: string;
  itemId: string;
  itemCommonId: string;
  saleScene: string;
}

export const DEFAULT_SALE_SCENE = 'personal_used';

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

function mediaObject(value: unknown): Record<string, unknown> | null {
  return value !== null && typeof value === 'object' && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : null;
}

/** A member's name as the chat shows it: whole, a phone number masked. */
export function memberName(value: unknown): string {
  return cleanWritten(maskPhone(value));
}

export function buildChatMessage(source: unknown, locale: string): ChatMessage {
  const record = asRecord(source);
  const media = mediaObject(record.media);
  return {
    id: idText(firstPresent(record, 'm_id', 'id')),
    content: cleanWritten(firstPresent(record, 'message', 't_msg')),
    fromName: memberName(record.from_name),
    avatar: text(firstPresent(record, 'from_avatar')),
    isSelf: toNumber(record.is_self) === 1,
    sentAt: cleanText(record.time_text, locale),
    messageType: text(firstPresent(record, 'message_type')),
    mediaUrl: media ? text(firstPresent(media, 'url', 'raw_url')) : '',
  };
}

export type ChatPeerParams = Record<string, string | number>;

/** The fields naming a conversation in every chat call except prepare_trade_chat. */
export function chatPeerParams(entry: MessageEntry): ChatPeerParams {
  const params: ChatPeerParams = { peer_member_id: Number(entry.memberId) };
  if (entry.conversationKey) params.conversation_key = entry.conversationKey;
  if (entry.itemId) params.items_id = Number(entry.itemId);
  if (entry.itemCommonId) params.items_commonid = Number(entry.itemCommonId);
  if (entry.saleScene) params.sale_scene = entry.saleScene;
  return params;
}

export function buildPreparedTradeChat(
  source: unknown,
  itemId: string,
  itemCommonId: string,
  saleScene: string,
): PreparedTradeChat {
  const record = asRecord(source);
  return {
    memberId: idText(firstPresent(record, 'seller_member_id')),
    memberName: memberName(record.seller_member_name),
    avatar: text(firstPresent(record, 'seller_avatar')),
    conversationKey: text(firstPresent(record, 'conversation_key', 'support_conversation_key')),
    itemId: idText(firstPresent(record, 'items_id')) || itemId,
    itemCommonId: idText(firstPresent(record, 'items_commonid')) || itemCommonId || '',
    saleScene: saleScene || DEFAULT_SALE_SCENE,
  };
}

/** A conversation of the list that the hand-off names, if any. */
export function findHandOffConversation(
  conversations: readonly MessageEntry[],
  handOff: ChatHandOff,
): MessageEntry | undefined {
  return conversations.find(
    (entry) =>
      entry.memberId === handOff.memberId && (!handOff.itemId || entry.itemId === handOff.itemId),
  );
}

/** The conversation a hand-off opens when the list holds none; `prepared` is null when it failed. */
export function handOffEntry(
  handOff: ChatHandOff,
  prepared: PreparedTradeChat | null,
  fallbackTitle: string,
): MessageEntry {
  const memberId = prepared?.memberId || handOff.memberId;
  const itemId = prepared?.itemId || handOff.itemId;
  return {
    id: prepared?.conversationKey || `member-${memberId}-${itemId}`,
    title: prepared?.memberName || handOff.title || fallbackTitle,
    preview: '',
    displayTime: '',
    unread: false,
    unreadCount: 0,
    image: '',
    avatar: prepared?.avatar || '',
    memberId,
    conversationKey: prepared?.conversationKey || '',
    itemId,
    itemCommonId: prepared?.itemCommonId || handOff.itemCommonId,
    saleScene: prepared?.saleScene || handOff.saleScene || DEFAULT_SALE_SCENE,
    itemTitle: handOff.title,
    itemStatus: handOff.itemStatus,
  };
}

export function isChatClosed(entry: MessageEntry | null): boolean {
  return entry !== null && (entry.itemStatus === 'completed' || entry.itemStatus === 'sold');
}

/** Hour and minute, two digits each, in the locale's conventions. */
export function localTime(date: Date, locale: string): string {
  return new Intl.DateTimeFormat(locale === 'ko' ? 'ko-KR' : 'zh-CN', {
    hour: '2-digit',
    minute: '2-digit',
  }).format(date);
}
