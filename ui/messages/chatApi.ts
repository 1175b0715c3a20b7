// The chat's service calls (module member_chat), all JSON posts through the request layer.
import { apiPostJson } from '../core/api';
import { toNumber } from '../core/text';
import { asList, asRecord } from '../core/serviceRecord';
import {
  buildChatMessage,
  buildPreparedTradeChat,
  chatPeerParams,
  DEFAULT_SALE_SCENE,
  type ChatMessage,
  type PreparedTradeChat,
} from './chatRecords';
import type { MessageEntry } from './messageEntry';

const MODULE = 'member_chat';

export const FULL_PULL_LIMIT = 160;
export const INCREMENTAL_PULL_LIMIT = 100;

export interface ChatPull {
  messages: ChatMessage[];
  lastId: number;
}

export interface SentChatMessage {
  mId: number;
  conversationKey: string;
}

export async function prepareTradeChat(
  itemId: string,
  itemCommonId: string,
  saleScene: string,
): Promise<PreparedTradeChat> {
  const scene = saleScene || DEFAULT_SALE_SCENE;
  const data = await apiPostJson(MODULE, 'prepare_trade_chat', {
    items_id: Number(itemId),
    items_commonid: itemCommonId ? Number(itemCommonId) : 0,
    sale_scene: scene,
  });
  return buildPreparedTradeChat(data, itemId, itemCommonId, scene);
}

/** Fire and forget: the reply and any failure are ignored. */
export function setConversationActive(entry: MessageEntry, active: boolean): void {
  apiPostJson(MODULE, 'active_conversation', {
    ...chatPeerParams(entry),
    active: active ? 1 : 0,
  }).catch(() => undefined);
}

export async function pullChatMessages(
  entry: MessageEntry,
  sinceId: number,
  locale: string,
): Promise<ChatPull> {
  const data = asRecord(
    await apiPostJson(MODULE, 'pull_support_messages', {
      ...chatPeerParams(entry),
      since_m_id: sinceId,
      limit: sinceId > 0 ? INCREMENTAL_PULL_LIMIT : FULL_PULL_LIMIT,
    }),
  );
  return {
    messages: asList(data.messages).map((record) => buildChatMessage(record, locale)),
    lastId: toNumber(data.last_m_id),
  };
}

export async function sendChatMessage(
  entry: MessageEntry,
  message: string,
): Promise<SentChatMessage> {
  const data = asRecord(
    await apiPostJson(MODULE, 'send_support_message', { ...chatPeerParams(entry), message }),
  );
  const mId = toNumber(data.m_id);
  if (toNumber(data.sent) !== 1 || mId < 1) throw new Error('CHAT_MESSAGE_NOT_SENT');
  const key = data.conversation_key;
  return { mId, conversationKey: key === undefined || key === null ? '' : String(key) };
}
