import { mount } from '@vue/test-utils';
import { describe, expect, it } from 'vitest';
import { h } from 'vue';
import ChannelListPane from './ChannelListPane.vue';
import { createCatalogue } from './i18n';

// The pane is generic over its entries; the tests set its props by name.
type Props = Record<string, unknown>;
const ITEMS = [{ id: '1' }, { id: '2' }];

function mountPane(props: Partial<Props>) {
  return mount(ChannelListPane, {
    props: {
      items: [],
      channel: 'market',
      texts: 'home',
      locale: 'zh-Hans',
      keyword: '',
      categories: [],
      categoryId: '',
      chipTexts: { all: 'common.all' },
      loading: false,
      loadingMore: false,
      hasMore: false,
      error: '',
      ...props,
    },
    slots: { card: ({ item }: { item: { id: string } }) => h('i', { class: 'card' }, item.id) },
    global: { plugins: [createCatalogue('zh-Hans')] },
  });
}

describe('channel list pane', () => {
  // What the list area shows: exactly one of placeholders, error, empty text or the cards.
  it.each<[string, Partial<Props>, string]>([
    ['a first load', { loading: true }, 'placeholders'],
    ['a reload over cards', { loading: true, items: ITEMS }, 'cards 1 2'],
    [
      'a reload over tiles that placeholders cover',
      { loading: true, items: ITEMS, placeholdersOverList: true },
      'placeholders',
    ],
    ['a failed load', { error: '无法加载', items: ITEMS }, 'error 无法加载'],
    ['an empty list with its text', { emptyText: '暂无相关内容。' }, 'empty 暂无相关内容。'],
    ['an empty list without one', {}, 'cards'],
    ['the cards', { items: ITEMS }, 'cards 1 2'],
  ])('%s', (_name, props, expected) => {
    const area = mountPane(props).get('.channel-list-area');
    const shown = [
      area.find('.channel-placeholders[aria-busy="true"]').exists() && 'placeholders',
      area.find('[role="alert"]').exists() && `error ${area.get('[role="alert"] p').text()}`,
      area.find('.channel-empty').exists() && `empty ${area.get('.channel-empty').text()}`,
      area.find('.channel-list').exists() &&
        ['cards', ...area.findAll('.card').map((card) => card.text())].join(' '),
    ].filter(Boolean);
    expect(shown).toEqual([expected]);
  });

  it('retries from the error, and pages with a button that waits while a page loads', async () => {
    const pane = mountPane({ error: '无法加载' });
    await pane.get('[role="alert"] button').trigger('click');
    expect(pane.emitted('retry')).toHaveLength(1);
    await pane.setProps({ error: '', items: ITEMS, hasMore: true });
    await pane.get('button.load-more').trigger('click');
    expect(pane.emitted('more')).toHaveLength(1);
    await pane.setProps({ loadingMore: true });
    expect(pane.get('button.load-more').attributes('disabled')).toBeDefined();
    expect(pane.get('button.load-more').text()).toBe('正在加载…');
  });

  it.each([
    ['its list area', false, '.channel-list-area'],
    ['the whole pane', true, '.channel-list-pane'],
  ])('reports the scrolling of %s', async (_name, scrollWhole, scroller) => {
    const pane = mountPane({ items: ITEMS, scrollWhole });
    await pane.get('.channel-list-area').trigger('scroll');
    await pane.get('.channel-list-pane').trigger('scroll');
    const events = pane.emitted('scroll') as [Event][];
    expect(events).toHaveLength(1);
    expect((events[0][0].target as HTMLElement).matches(scroller)).toBe(true);
  });

  it('keys the search history by channel and locale and draws the channel texts', () => {
    const pane = mountPane({ channel: 'community', texts: 'community', locale: 'ko' });
    expect(pane.get('h1').text()).toBe('邻里社区');
    expect(pane.findComponent({ name: 'SearchField' }).props('storageKey')).toBe('community-ko');
    expect(mountPane({ header: false }).find('h1').exists()).toBe(false);
  });
});
