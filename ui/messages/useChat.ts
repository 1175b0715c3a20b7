// The chat workspace: one open conversation, its pull chain, sending and the market's hand-off.
import { ref, shallowRef } from 'vue';
import type { Ref } from 'vue';
import { takeChatHandOff } from '../shell/handOff';
import {
  prepareTradeChat,
  pullChatMessages,
  sendChatMessage,
  setConversationActive,
} from './chatApi';
import {
  findHandOffConversation,
  handOffEntry,
  isChatClosed,
  localTime,
  memberName,
  type ChatMessage,
  type PreparedTradeChat,
} from './chatRecords';
import type { MessageEntry } from './messageEntry';

export const PULL_INTERVAL_MS = 3500;

export interface ChatDeps {
  locale: Ref<string>;
  t: (key: string) => string;
  user: () => { displayName: string; avatar: string } | null;
  reloadConversations: () => Promise<void>;
  scrollToEnd: () => void;
}

export function useChat(deps: ChatDeps) {
  const activeChat = shallowRef<MessageEntry | null>(null);
  const chatMessages = ref<ChatMessage[]>([]);
  const compose = ref('');
  const chatLoading = ref(false);
  const sending = ref(false);
  const chatError = ref('');
  const lastMessageId = ref(0);
  let timer: ReturnType<typeof setTimeout> | null = null;
  // Ids of sent messages shown from the local copy, until the service's copy comes in a pull.
  const localCopies = new Set<string>();
  // Changes whenever a conversation is opened or closed, so late replies can tell they are stale.
  let session = 0;

  function cancelPull(): void {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  function schedulePull(): void {
    cancelPull();
    timer = setTimeout(() => {
      timer = null;
      void pull(false);
    }, PULL_INTERVAL_MS);
  }

  /**
   * Appends what is not shown yet; true when the other side said something new. A sent message's
   * own row stays, but takes the service's time, so both sides' rows read on the service's clock.
   */
  function appendNew(messages: readonly ChatMessage[]): boolean {
    const incoming = new Map(messages.map((message) => [message.id, message]));
    let retimed = false;
    const shown = chatMessages.value.map((row) => {
      const sentAt = localCopies.has(row.id) ? incoming.get(row.id)?.sentAt : '';
      if (!sentAt) return row;
      localCopies.delete(row.id);
      retimed = true;
      return { ...row, sentAt };
    });
    const ids = new Set(shown.map((message) => message.id));
    const fresh = messages.filter((message) => !ids.has(message.id));
    if (fresh.length || retimed) chatMessages.value = [...shown, ...fresh];
    return fresh.some((message) => !message.isSelf);
  }

  async function pull(full: boolean): Promise<void> {
    const entry = activeChat.value;
    if (!entry) return;
    const mine = session;
    try {
      const result = await pullChatMessages(
        entry,
        full ? 0 : lastMessageId.value,
        deps.locale.value,
      );
      if (mine !== session) return;
      if (full) {
        chatMessages.value = result.messages;
        localCopies.clear();
      }
      // The conversation's row in the list shows the last message: bring it up to date.
      else if (appendNew(result.messages)) deps.reloadConversations().catch(() => undefined);
      lastMessageId.value = Math.max(lastMessageId.value, result.lastId);
      chatError.value = '';
      if (full || result.messages.length) deps.scrollToEnd();
    } catch {
      if (mine !== session) return;
      chatError.value = deps.t('messages.chatLoadError');
    }
    chatLoading.value = false;
    schedulePull();
  }

  async function open(entry: MessageEntry): Promise<void> {
    const previous = activeChat.value;
    if (previous && previous.id !== entry.id) setConversationActive(previous, false);
    cancelPull();
    session += 1;
    activeChat.value = entry;
    chatMessages.value = [];
    localCopies.clear();
    lastMessageId.value = 0;
    chatError.value = '';
    chatLoading.value = true;
    setConversationActive(entry, true);
    await pull(true);
  }

  function close(): void {
    cancelPull();
    session += 1;
    const previous = activeChat.value;
    activeChat.value = null;
    chatMessages.value = [];
    chatLoading.value = false;
    if (previous) setConversationActive(previous, false);
  }

  async function send(): Promise<void> {
    const entry = activeChat.value;
    const text = compose.value.trim();
    if (!entry || !text || sending.value || isChatClosed(entry)) return;
    const mine = session;
    sending.value = true;
    chatError.value = '';
    try {
      const sent = await sendChatMessage(entry, text);
      compose.value = '';
      if (mine === session) {
        const current = activeChat.value;
        if (current && sent.conversationKey && !current.conversationKey) {
          activeChat.value = { ...current, conversationKey: sent.conversationKey };
        }
        const id = String(sent.mId);
        if (!chatMessages.value.some((message) => message.id === id)) {
          const user = deps.user();
          chatMessages.value = [
            ...chatMessages.value,
            {
              id,
              content: text,
              fromName: memberName(user?.displayName),
              avatar: user?.avatar ?? '',
              isSelf: true,
              sentAt: localTime(new Date(), deps.locale.value),
              messageType: '',
              mediaUrl: '',
            },
          ];
          localCopies.add(id);
          deps.scrollToEnd();
        }
        await pull(false);
      }
      await deps.reloadConversations();
    } catch {
      if (mine === session) chatError.value = deps.t('messages.sendError');
    } finally {
      sending.value = false;
    }
  }

  /** The conversation a pending market hand-off asks for; used once. */
  async function takeHandOff(conversations: readonly MessageEntry[]): Promise<MessageEntry | null> {
    const handOff = takeChatHandOff();
    if (!handOff) return null;
    const known = findHandOffConversation(conversations, handOff);
    if (known) return known;
    let prepared: PreparedTradeChat | null = null;
    if (handOff.itemId) {
      try {
        prepared = await prepareTradeChat(handOff.itemId, handOff.itemCommonId, handOff.saleScene);
      } catch {
        // Opens with the hand-off's member and item; the first message gives it a key.
      }
    }
    return handOffEntry(handOff, prepared, deps.t('messages.conversations'));
  }

  return {
    activeChat,
    chatMessages,
    compose,
    chatLoading,
    sending,
    chatError,
    lastMessageId,
    open,
    close,
    send,
    takeHandOff,
    /** Taking the view down: the same as closing. */
    dispose: close,
  };
}

export type Chat = ReturnType<typeof useChat>;
