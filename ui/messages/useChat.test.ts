import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ref } from 'vue';
import { deferred } from '../core/deferred';
import { writeChatHandOff } from '../shell/handOff';
import {
  prepareTradeChat,
  pullChatMessages,
  sendChatMessage,
  setConversationActive,
} from './chatApi';
import { buildPreparedTradeChat, type ChatMessage } from './chatRecords';
import { buildMessageEntry, type MessageEntry } from './messageEntry';
import { PULL_INTERVAL_MS, useChat } from './useChat';

vi.mock('./chatApi', () => ({
  prepareTradeChat: vi.fn(),
  pullChatMessages: vi.fn(),
  sendChatMessage: vi.fn(),
  setConversationActive: vi.fn(),
}));

const pull = vi.mocked(pullChatMessages);
const send = vi.mocked(sendChatMessage);
const active = vi.mocked(setConversationActive);
const prepare = vi.mocked(prepareTradeChat);

function conversation(id: string, fields: Partial<MessageEntry> = {}): MessageEntry {
  return {
    ...buildMessageEntry({ id, member_id: '8', title: 't' }, 'conversation', 'zh-Hans'),
    ...fields,
  };
}

function message(id: string, content = `m${id}`): ChatMessage {
  return {
    id,
    content,
    fromName: '',
    avatar: '',
    isSelf: false,
    sentAt: '',
    messageType: '',
    mediaUrl: '',
  };
}

function setup(displayName = '金美兰') {
  const reloadConversations = vi.fn().mockResolvedValue(undefined);
  const scrollToEnd = vi.fn();
  const chat = useChat({
    locale: ref('zh-Hans'),
    t: (key) => key,
    user: () => ({ displayName, avatar: 'https://a/1.svg' }),
    reloadConversations,
    scrollToEnd,
  });
  return { chat, reloadConversations, scrollToEnd };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.clearAllMocks();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('pull chain', () => {
  it('pulls in full, then incrementally 3500 ms after each pull ended, one at a time', async () => {
    const { chat } = setup();
    pull.mockResolvedValueOnce({ messages: [message('1'), message('2')], lastId: 2 });
    await chat.open(conversation('a'));
    expect(pull).toHaveBeenLastCalledWith(expect.objectContaining({ id: 'a' }), 0, 'zh-Hans');
    expect(chat.chatMessages.value.map((m) => m.id)).toEqual(['1', '2']);
    expect(chat.chatLoading.value).toBe(false);

    const slow = deferred<{ messages: ChatMessage[]; lastId: number }>();
    pull.mockReturnValueOnce(slow.promise);
    await vi.advanceTimersByTimeAsync(PULL_INTERVAL_MS - 1);
    expect(pull).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(pull).toHaveBeenCalledTimes(2);
    expect(pull).toHaveBeenLastCalledWith(expect.anything(), 2, 'zh-Hans');

    // While that pull hangs, nothing else is pulled, however long it takes.
    await vi.advanceTimersByTimeAsync(PULL_INTERVAL_MS * 4);
    expect(pull).toHaveBeenCalledTimes(2);

    pull.mockResolvedValue({ messages: [], lastId: 0 });
    slow.resolve({ messages: [message('2'), message('3')], lastId: 3 });
    await vi.advanceTimersByTimeAsync(0);
    expect(chat.chatMessages.value.map((m) => m.id)).toEqual(['1', '2', '3']);
    expect(chat.lastMessageId.value).toBe(3);
    await vi.advanceTimersByTimeAsync(PULL_INTERVAL_MS);
    expect(pull).toHaveBeenCalledTimes(3);
    // lastId 0 in a reply never lowers what is known.
    expect(chat.lastMessageId.value).toBe(3);
    chat.dispose();
  });

  it('goes on after a failure, shows the retry line and clears it on success', async () => {
    const { chat } = setup();
    pull.mockResolvedValueOnce({ messages: [message('1')], lastId: 1 });
    await chat.open(conversation('a'));
    pull.mockRejectedValueOnce(new Error('offline'));
    await vi.advanceTimersByTimeAsync(PULL_INTERVAL_MS);
    expect(chat.chatError.value).toBe('messages.chatLoadError');
    expect(chat.chatMessages.value).toHaveLength(1);
    pull.mockResolvedValueOnce({ messages: [message('2')], lastId: 2 });
    await vi.advanceTimersByTimeAsync(PULL_INTERVAL_MS);
    expect(chat.chatError.value).toBe('');
    expect(chat.chatMessages.value).toHaveLength(2);
    chat.dispose();
  });

  it('refreshes the conversation list when a later pull brings the other side’s messages', async () => {
    const { chat, reloadConversations } = setup();
    pull.mockResolvedValueOnce({ messages: [message('1')], lastId: 1 });
    await chat.open(conversation('a'));
    expect(reloadConversations).not.toHaveBeenCalled();
    pull.mockResolvedValueOnce({ messages: [message('1')], lastId: 1 });
    await vi.advanceTimersByTimeAsync(PULL_INTERVAL_MS);
    pull.mockResolvedValueOnce({ messages: [{ ...message('2'), isSelf: true }], lastId: 2 });
    await vi.advanceTimersByTimeAsync(PULL_INTERVAL_MS);
    expect(reloadConversations).not.toHaveBeenCalled();
    // A failed list reload changes nothing in the chat.
    reloadConversations.mockRejectedValueOnce(new Error('offline'));
    pull.mockResolvedValueOnce({ messages: [message('3', '好的')], lastId: 3 });
    await vi.advanceTimersByTimeAsync(PULL_INTERVAL_MS);
    expect(reloadConversations).toHaveBeenCalledTimes(1);
    expect(chat.chatError.value).toBe('');
    expect(chat.chatMessages.value.map((m) => m.id)).toEqual(['1', '2', '3']);
    chat.dispose();
  });

  it('while the conversation is empty, later pulls ask like the first but append', async () => {
    const { chat } = setup();
    pull.mockResolvedValueOnce({ messages: [], lastId: 0 });
    await chat.open(conversation('a'));
    pull.mockResolvedValueOnce({ messages: [message('5')], lastId: 5 });
    await vi.advanceTimersByTimeAsync(PULL_INTERVAL_MS);
    expect(pull).toHaveBeenLastCalledWith(expect.anything(), 0, 'zh-Hans');
    expect(chat.chatMessages.value.map((m) => m.id)).toEqual(['5']);
    chat.dispose();
  });

  it.each([
    ['close', (chat: ReturnType<typeof useChat>) => chat.close()],
    ['unmount', (chat: ReturnType<typeof useChat>) => chat.dispose()],
    ['switch', (chat: ReturnType<typeof useChat>) => void chat.open(conversation('b'))],
  ])('stops on %s and drops the late reply', async (how, end) => {
    const { chat } = setup();
    pull.mockResolvedValueOnce({ messages: [message('1')], lastId: 1 });
    await chat.open(conversation('a'));
    const late = deferred<{ messages: ChatMessage[]; lastId: number }>();
    pull.mockReturnValueOnce(late.promise);
    await vi.advanceTimersByTimeAsync(PULL_INTERVAL_MS);
    const hanging = deferred<{ messages: ChatMessage[]; lastId: number }>();
    pull.mockReturnValue(hanging.promise);
    end(chat);
    const callsAfterEnd = pull.mock.calls.length;
    late.resolve({ messages: [message('9')], lastId: 9 });
    await vi.advanceTimersByTimeAsync(PULL_INTERVAL_MS * 3);
    expect(chat.chatMessages.value.map((m) => m.id)).not.toContain('9');
    expect(chat.lastMessageId.value).not.toBe(9);
    expect(pull.mock.calls.length).toBe(callsAfterEnd);
    if (how !== 'switch') {
      expect(chat.activeChat.value).toBeNull();
      expect(active).toHaveBeenLastCalledWith(expect.objectContaining({ id: 'a' }), false);
    } else {
      expect(active).toHaveBeenCalledWith(expect.objectContaining({ id: 'a' }), false);
      expect(active).toHaveBeenLastCalledWith(expect.objectContaining({ id: 'b' }), true);
    }
    chat.dispose();
  });

  it('tells the service on open and leave, and not twice for the same conversation', async () => {
    const { chat } = setup();
    pull.mockResolvedValue({ messages: [], lastId: 0 });
    await chat.open(conversation('a'));
    await chat.open(conversation('a'));
    expect(active.mock.calls.map(([entry, on]) => `${entry.id}:${on}`)).toEqual([
      'a:true',
      'a:true',
    ]);
    chat.close();
    expect(active).toHaveBeenLastCalledWith(expect.objectContaining({ id: 'a' }), false);
  });
});

describe('send', () => {
  it('sends the trimmed text, adds a local copy once, takes the key and reloads the list', async () => {
    const { chat, reloadConversations } = setup();
    pull.mockResolvedValueOnce({ messages: [message('1')], lastId: 1 });
    await chat.open(conversation('member-8-1001', { itemId: '1001' }));
    send.mockResolvedValueOnce({ mId: 7, conversationKey: 'ck' });
    pull.mockResolvedValueOnce({
      messages: [{ ...message('7', '在吗'), isSelf: true }],
      lastId: 7,
    });
    chat.compose.value = '  在吗 \n';
    await chat.send();
    expect(send).toHaveBeenCalledWith(expect.objectContaining({ conversationKey: '' }), '在吗');
    expect(chat.compose.value).toBe('');
    expect(chat.activeChat.value?.conversationKey).toBe('ck');
    const ids = chat.chatMessages.value.map((m) => m.id);
    expect(ids).toEqual(['1', '7']);
    expect(chat.chatMessages.value[1]).toMatchObject({
      content: '在吗',
      isSelf: true,
      fromName: '金美兰',
    });
    expect(pull).toHaveBeenLastCalledWith(
      expect.objectContaining({ conversationKey: 'ck' }),
      1,
      'zh-Hans',
    );
    expect(reloadConversations).toHaveBeenCalledTimes(1);
    expect(chat.sending.value).toBe(false);
    chat.dispose();
  });

  // The machine's clock may differ from the service's: once the service's copy of a sent message
  // comes in, its row reads the service's time like the other side's rows.
  it('keeps the sent row but takes the service’s time when its copy comes in', async () => {
    vi.setSystemTime(new Date(2026, 0, 15, 4, 44));
    const { chat } = setup('15304331129');
    pull.mockResolvedValueOnce({ messages: [{ ...message('1'), sentAt: '12:40' }], lastId: 1 });
    await chat.open(conversation('a'));
    send.mockResolvedValueOnce({ mId: 7, conversationKey: '' });
    pull.mockResolvedValueOnce({ messages: [], lastId: 1 });
    chat.compose.value = '在吗';
    await chat.send();
    expect(chat.chatMessages.value[1]).toMatchObject({
      id: '7',
      sentAt: '04:44',
      fromName: '153****1129',
    });

    // A copy without a time changes nothing; the first one with a time sets the row's.
    const copy = { ...message('7', '<b>在吗</b>'), isSelf: true, fromName: 'x', sentAt: '' };
    pull.mockResolvedValueOnce({ messages: [copy], lastId: 7 });
    await vi.advanceTimersByTimeAsync(PULL_INTERVAL_MS);
    expect(chat.chatMessages.value[1].sentAt).toBe('04:44');
    for (const sentAt of ['12:44', '12:45']) {
      pull.mockResolvedValueOnce({
        messages: [
          { ...message('1'), sentAt: '09:00' },
          { ...copy, sentAt },
        ],
        lastId: 7,
      });
      await vi.advanceTimersByTimeAsync(PULL_INTERVAL_MS);
    }
    expect(chat.chatMessages.value.map((m) => [m.id, m.content, m.fromName, m.sentAt])).toEqual([
      ['1', 'm1', '', '12:40'],
      ['7', '在吗', '153****1129', '12:44'],
    ]);
    chat.dispose();
  });

  it.each([
    ['a refused message', new Error('CHAT_MESSAGE_NOT_SENT')],
    ['a transport failure', new TypeError('Failed to fetch')],
  ])('keeps the text after %s', async (_name, failure) => {
    const { chat } = setup();
    pull.mockResolvedValueOnce({ messages: [], lastId: 0 });
    await chat.open(conversation('a'));
    send.mockRejectedValueOnce(failure);
    chat.compose.value = '你好';
    await chat.send();
    expect(chat.compose.value).toBe('你好');
    expect(chat.chatError.value).toBe('messages.sendError');
    expect(chat.chatMessages.value).toEqual([]);
    chat.dispose();
  });

  it('sends nothing when blank, while sending, or in a closed chat', async () => {
    const { chat } = setup();
    pull.mockResolvedValue({ messages: [], lastId: 0 });
    await chat.open(conversation('a', { itemStatus: 'sold' }));
    chat.compose.value = 'hi';
    await chat.send();
    await chat.open(conversation('b'));
    chat.compose.value = '   ';
    await chat.send();
    const hang = deferred<{ mId: number; conversationKey: string }>();
    send.mockReturnValueOnce(hang.promise);
    chat.compose.value = 'once';
    void chat.send();
    void chat.send();
    expect(send).toHaveBeenCalledTimes(1);
    hang.resolve({ mId: 3, conversationKey: '' });
    await vi.advanceTimersByTimeAsync(0);
    chat.dispose();
  });
});

describe('hand-off', () => {
  const target = {
    memberId: '8',
    title: '电饭煲',
    itemId: '1001',
    itemCommonId: '501001',
    saleScene: 'personal_used',
    itemStatus: 'available',
  };

  it('opens a listed conversation without preparing, once', async () => {
    const { chat } = setup();
    writeChatHandOff(target);
    const listed = conversation('k', { memberId: '8', itemId: '1001' });
    expect(await chat.takeHandOff([listed])).toBe(listed);
    expect(prepare).not.toHaveBeenCalled();
    expect(await chat.takeHandOff([listed])).toBeNull();
  });

  it('prepares the trade chat otherwise, and survives its failure', async () => {
    const { chat } = setup();
    writeChatHandOff(target);
    prepare.mockResolvedValueOnce(
      buildPreparedTradeChat(
        { seller_member_id: 8, seller_member_name: '静静', conversation_key: 'ck' },
        '1001',
        '501001',
        'personal_used',
      ),
    );
    expect(await chat.takeHandOff([])).toMatchObject({
      id: 'ck',
      title: '静静',
      conversationKey: 'ck',
    });
    expect(prepare).toHaveBeenCalledWith('1001', '501001', 'personal_used');

    writeChatHandOff(target);
    prepare.mockRejectedValueOnce(new Error('down'));
    expect(await chat.takeHandOff([])).toMatchObject({
      id: 'member-8-1001',
      title: '电饭煲',
      conversationKey: '',
    });
  });
});
