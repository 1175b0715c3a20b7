import { beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, ref } from 'vue';
import { deferred } from '../core/deferred';
import {
  loadChatConversations,
  loadMessageItems,
  loadMessageSummary,
  markMessagesRead,
  type MessageCategoryKey,
  type MessagePage,
} from './messageApi';
import { buildMessageEntries } from './messageEntry';
import { useMessageCentre } from './useMessageCentre';

vi.mock('./messageApi', async (original) => ({
  ...(await original<typeof import('./messageApi')>()),
  loadMessageSummary: vi.fn(),
  loadChatConversations: vi.fn(),
  loadMessageItems: vi.fn(),
  markMessagesRead: vi.fn(),
}));

const notices = (type: string, page: number): MessagePage => ({
  entries: buildMessageEntries([{ id: `${type}-${page}`, title: type }], 'notice', 'zh-Hans'),
  hasMore: true,
});

// Every items request waits until the test answers it.
let pending: Map<string, ReturnType<typeof deferred<MessagePage>>>;
const answer = (type: MessageCategoryKey, page = 1) => {
  pending.get(`${type}-${page}`)!.resolve(notices(type, page));
  return new Promise((done) => setTimeout(done, 0));
};

function setup() {
  const chat = {
    activeChat: ref(null),
    open: vi.fn(),
    close: vi.fn(),
    takeHandOff: vi.fn(async () => null),
  };
  const centre = effectScope().run(() =>
    useMessageCentre(ref('zh-Hans'), ref(true), chat, (key) => key),
  )!;
  return { centre, chat };
}

const shown = (centre: ReturnType<typeof setup>['centre']) =>
  centre.notices.value.map((entry) => entry.id);

beforeEach(() => {
  pending = new Map();
  vi.mocked(loadMessageItems)
    .mockReset()
    .mockImplementation((_locale, type, page) => {
      const reply = deferred<MessagePage>();
      pending.set(`${type}-${page}`, reply);
      return reply.promise;
    });
  vi.mocked(loadMessageSummary).mockReset().mockResolvedValue([]);
  vi.mocked(loadChatConversations).mockReset().mockResolvedValue([]);
  vi.mocked(markMessagesRead).mockReset().mockResolvedValue();
});

describe('message centre: the list shows the category chosen last', () => {
  it('a full load answering after a later choice leaves that choice, and later pages follow it', async () => {
    const { centre } = setup();
    const full = centre.fullLoad();
    const chosen = centre.selectCategory('system');
    await answer('system');
    await answer('interaction');
    await Promise.all([full, chosen]);
    expect(centre.activeCategory.value).toBe('system');
    expect(shown(centre)).toEqual(['system-1']);
    expect(centre.loading.value).toBe(false);

    const more = centre.loadMore();
    expect(pending.has('system-2')).toBe(true);
    await answer('system', 2);
    await more;
    expect(shown(centre)).toEqual(['system-1', 'system-2']);
  });

  it('two choices answered out of order: the later one stays, loading until both ended', async () => {
    const { centre } = setup();
    const first = centre.selectCategory('activity');
    const second = centre.selectCategory('mall');
    await answer('mall');
    await answer('activity');
    await Promise.all([first, second]);
    expect(shown(centre)).toEqual(['mall-1']);

    const third = centre.selectCategory('community');
    const fourth = centre.selectCategory('system');
    await answer('community');
    await third;
    expect(centre.loading.value).toBe(true);
    await answer('system');
    await fourth;
    expect(centre.loading.value).toBe(false);
    expect(shown(centre)).toEqual(['system-1']);
  });

  it('a further page that a refresh has overtaken is dropped', async () => {
    const { centre } = setup();
    const first = centre.selectCategory('activity');
    await answer('activity');
    await first;
    const more = centre.loadMore();
    const refresh = centre.fullLoad();
    await answer('activity');
    await answer('activity', 2);
    await Promise.all([more, refresh]);
    expect(shown(centre)).toEqual(['activity-1']);
    expect(centre.page.value).toBe(1);
  });
});
