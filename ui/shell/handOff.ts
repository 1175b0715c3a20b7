// One-shot tasks one view leaves for another in the page's session storage.

export const HAND_OFF_KEYS = {
  homeItemId: 'vorlane.home.itemId',
  chatTarget: 'vorlane.chat.target',
  communityQuery: 'vorlane.community.query',
  mallProductId: 'vorlane.mall.productId',
} as const;

export type HandOffKey = (typeof HAND_OFF_KEYS)[keyof typeof HAND_OFF_KEYS];

export interface ChatHandOff {
  memberId: string;
  title: string;
  itemId: string;
  itemCommonId: string;
  saleScene: string;
  itemStatus: string;
}

export function writeHandOff(key: HandOffKey, value: string): void {
  try {
    sessionStorage.setItem(key, value);
  } catch {
    // Without storage the target view simply opens without a task.
  }
}

// Reads the key once and removes it at once, whether or not the caller can use it.
export function takeHandOff(key: HandOffKey): string | null {
  try {
    const value = sessionStorage.getItem(key);
    sessionStorage.removeItem(key);
    return value;
  } catch {
    return null;
  }
}

export function writeChatHandOff(target: ChatHandOff): void {
  writeHandOff(HAND_OFF_KEYS.chatTarget, JSON.stringify(target));
}

function field(record: Record<string, unknown>, name: keyof ChatHandOff): string {
  const value = record[name];
  return value === undefined || value === null ? '' : String(value);
}

export function takeChatHandOff(): ChatHandOff | null {
  const raw = takeHandOff(HAND_OFF_KEYS.chatTarget);
  if (!raw) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return null;
  }
  if (typeof parsed !== 'object' || parsed === null) return null;
  const record = parsed as Record<string, unknown>;
  const target: ChatHandOff = {
    memberId: field(record, 'memberId'),
    title: field(record, 'title'),
    itemId: field(record, 'itemId'),
    itemCommonId: field(record, 'itemCommonId'),
    saleScene: field(record, 'saleScene'),
    itemStatus: field(record, 'itemStatus'),
  };
  return target.memberId ? target : null;
}
