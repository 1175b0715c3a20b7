import { flushPromises, mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, ref } from 'vue';
import { apiGetPage } from '../../core/api';
import { useAuthStore } from '../../core/authStore';
import { createCatalogue } from '../../shell/i18n';
import type { ToolsMode } from '../profileLinks';
import { buildFavoritesPage } from './favoriteEntry';
import { buildFriends } from './friendEntry';
import * as toolsApi from './memberToolsApi';
import { useMemberToolActions } from './useMemberToolActions';
import { useMemberTools } from './useMemberTools';
import { buildHeldVouchers, buildVoucherTemplates } from './voucherEntry';

const push = vi.hoisted(() => vi.fn());
vi.mock('vue-router', () => ({ useRouter: () => ({ push }) }));
vi.mock('../../core/api', async (original) => ({
  ...(await original<typeof import('../../core/api')>()),
  apiGetPage: vi.fn(),
}));

const api = vi.mocked(toolsApi);
vi.mock('./memberToolsApi', async (original) => {
  const real = await original<typeof import('./memberToolsApi')>();
  const mocked: Record<string, unknown> = { loadFavorites: real.loadFavorites };
  for (const name of Object.keys(real)) if (name !== 'loadFavorites') mocked[name] = vi.fn();
  return mocked;
});

function setup(mode: ToolsMode) {
  const pinia = createPinia();
  setActivePinia(pinia);
  useAuthStore().session = {
    token: 'tok',
    signedInAt: 1,
    user: { id: '1', username: 'u', displayName: 'u', mobile: '', avatar: '' },
  };
  const i18n = createCatalogue('zh-Hans');
  const t = (key: string) => i18n.global.t(key);
  const events = { changed: vi.fn(), close: vi.fn() };
  let result!: {
    tools: ReturnType<typeof useMemberTools>;
    actions: ReturnType<typeof useMemberToolActions>;
  };
  mount(
    defineComponent({
      setup() {
        const tools = useMemberTools(ref(mode), ref('zh-Hans'), t);
        result = { tools, actions: useMemberToolActions(tools, ref('zh-Hans'), t, events) };
        return () => null;
      },
    }),
    { global: { plugins: [pinia, i18n] } },
  );
  return { ...result, state: result.tools.state, events };
}

const ledgerPage = (n: number, hasMore: boolean) => ({
  entries: [{ id: `e${n}`, date: '', title: 't', description: 't', value: n, positive: true }],
  hasMore,
});

beforeEach(() => {
  vi.clearAllMocks();
  vi.spyOn(window, 'confirm').mockReturnValue(true);
});

describe('member tools lists', () => {
  it('opens vouchers on the available tab when none is held; more pages come from held ones', async () => {
    api.loadHeldVouchers.mockResolvedValue({ entries: [], hasMore: true });
    api.loadVoucherTemplates.mockResolvedValue(
      buildVoucherTemplates([{ voucher_t_id: 1, can_receive: 1 }], 'zh-Hans'),
    );
    const { tools, state } = setup('vouchers');
    await tools.reload();
    expect(state.voucherTab).toBe('available');
    expect(state.hasMore).toBe(true);

    api.loadHeldVouchers.mockResolvedValue({
      entries: buildHeldVouchers([{ voucher_id: 3 }], 'zh-Hans'),
      hasMore: false,
    });
    api.loadVoucherTemplates.mockRejectedValue(new Error('down'));
    await tools.reload();
    expect(state.voucherTab).toBe('owned');
    expect(state.templates).toEqual([]);
    expect(state.error).toBe('');
  });

  it('keeps the page when a further page fails and appends when it loads', async () => {
    api.loadBalanceLog.mockResolvedValueOnce(ledgerPage(1, true));
    const { tools, state } = setup('balance');
    await tools.reload();
    api.loadBalanceLog.mockRejectedValueOnce(new Error('down'));
    await tools.loadMore();
    expect([state.page, state.error]).toEqual([1, '无法加载记录。']);
    api.loadBalanceLog.mockResolvedValueOnce(ledgerPage(2, false));
    await tools.loadMore();
    expect(state.page).toBe(2);
    expect(state.error).toBe('');
    expect(state.ledger.map((e) => e.id)).toEqual(['e1', 'e2']);
    await tools.loadMore();
    expect(api.loadBalanceLog).toHaveBeenCalledTimes(3);
  });

  it('points keep no rule when the rule fails, silently', async () => {
    api.loadPointsLog.mockResolvedValue(ledgerPage(1, false));
    api.loadPointsRule.mockRejectedValue(new Error('down'));
    const { tools, state } = setup('points');
    await tools.reload();
    expect(state.pointsRule).toBeNull();
    expect(state.error).toBe('');
    expect(state.ledger).toHaveLength(1);
  });

  it('asks both favourite lists and pages on while either has more', async () => {
    const replies: Record<string, { data: unknown; hasMore: boolean; pageTotal: number }> = {
      favorites_list: { data: { favorites_list: [{ items_id: 1 }] }, hasMore: false, pageTotal: 1 },
      liked_list: {
        data: { lists: [{ target_id: 2, target_type: 'life' }] },
        hasMore: true,
        pageTotal: 2,
      },
    };
    vi.mocked(apiGetPage).mockImplementation(async (_m, action) => replies[action] as never);
    const { tools, state } = setup('favorites');
    await tools.reload();
    expect(state.favorites.map((f) => f.id)).toEqual(['product-1', 'community-life-2']);
    expect(state.hasMore).toBe(true);
    replies.liked_list = {
      data: { lists: [{ target_id: 2, target_type: 'life' }] },
      hasMore: false,
      pageTotal: 2,
    };
    await tools.loadMore();
    expect(state.favorites).toHaveLength(2);
    expect(state.hasMore).toBe(false);
    expect(vi.mocked(apiGetPage).mock.calls[2][2]).toMatchObject({
      curpage: 2,
      page: 2,
      limit: 20,
      scope: 'all',
    });
  });
});

describe('member tools actions', () => {
  it.each([
    ['empty card', '  ', null, null, '请输入充值卡号。', ''],
    ['refused card', 'X1', 'refuse', null, '无法使用该充值卡。', ''],
    ['recharged', ' 8812 ', 'ok', 'ok', '', '充值成功。'],
    ['recharged, reload failed', '8812', 'ok', 'fail', '无法加载记录。', '充值成功。'],
  ])('recharge: %s', async (_name, card, redeem, reload, error, notice) => {
    api.loadBalanceLog.mockResolvedValue(ledgerPage(1, false));
    const { tools, actions, state, events } = setup('balance');
    await tools.reload();
    if (redeem === 'ok') api.redeemRechargeCard.mockResolvedValue();
    else api.redeemRechargeCard.mockRejectedValue(new Error('403'));
    if (reload === 'fail') api.loadBalanceLog.mockRejectedValue(new Error('down'));
    state.cardNumber = card;
    await actions.recharge();
    expect([state.error, state.notice, state.busyKey]).toEqual([error, notice, '']);
    expect(api.redeemRechargeCard).toHaveBeenCalledTimes(redeem ? 1 : 0);
    if (redeem) expect(api.redeemRechargeCard).toHaveBeenCalledWith(card.trim());
    expect(events.changed).toHaveBeenCalledTimes(redeem === 'ok' ? 1 : 0);
    expect(state.cardNumber).toBe(redeem === 'ok' ? '' : card);
  });

  it('adding a friend reloads the friends and repeats the search', async () => {
    api.loadFriends.mockResolvedValue([]);
    const { tools, actions, state, events } = setup('friends');
    await tools.reload();
    api.searchMembers.mockResolvedValueOnce(
      buildFriends([{ member_id: 13, friend_status: 'none' }], 'zh-Hans'),
    );
    state.searchKeyword = ' 文浩 ';
    await actions.search();
    api.addFriend.mockResolvedValue();
    api.loadFriends.mockResolvedValue(
      buildFriends([{ member_id: 13, friend_status: 'accepted' }], 'zh-Hans'),
    );
    api.searchMembers.mockResolvedValueOnce(
      buildFriends([{ member_id: 13, friend_status: 'accepted' }], 'zh-Hans'),
    );
    await actions.addFriend(state.searchResults[0]);
    expect(api.addFriend).toHaveBeenCalledWith('13');
    expect(state.searchResults[0].status).toBe('好友');
    expect(state.friends).toHaveLength(1);
    expect(state.notice).toBe('已添加好友。');
    expect(events.changed).toHaveBeenCalledOnce();

    state.searchKeyword = '';
    await actions.search();
    expect(state.error).toBe('请输入搜索内容。');
  });

  it('an emptied alias keeps the shown name; block and delete drop the friend', async () => {
    api.loadFriends.mockResolvedValue(
      buildFriends(
        [
          { member_id: 2, friend_alias: '老朴', raw_name: '朴志勇' },
          { member_id: 3, raw_name: '李春花' },
        ],
        'zh-Hans',
      ),
    );
    const { tools, actions, state, events } = setup('friends');
    await tools.reload();
    vi.spyOn(window, 'prompt').mockReturnValueOnce('  ').mockReturnValueOnce(null);
    await actions.editAlias(state.friends[0]);
    expect(api.setFriendAlias).toHaveBeenCalledWith('2', '');
    expect([state.friends[0].alias, state.friends[0].name]).toEqual(['', '老朴']);
    await actions.editAlias(state.friends[0]);
    expect(api.setFriendAlias).toHaveBeenCalledTimes(1);
    expect(events.changed).not.toHaveBeenCalled();

    await actions.blockFriend(state.friends[0]);
    expect(api.blockFriend).toHaveBeenCalledWith('2');
    expect(state.notice).toBe('已屏蔽好友。');
    vi.mocked(window.confirm).mockReturnValue(false);
    await actions.deleteFriend(state.friends[0]);
    expect(api.deleteFriend).not.toHaveBeenCalled();
    expect(state.friends.map((f) => f.id)).toEqual(['3']);
  });

  it('receives a voucher only when it can be received', async () => {
    api.loadHeldVouchers.mockResolvedValue({ entries: [], hasMore: false });
    api.loadVoucherTemplates.mockResolvedValue(
      buildVoucherTemplates(
        [
          { voucher_t_id: 1, can_receive: 0 },
          { voucher_t_id: 2, can_receive: 1 },
        ],
        'zh-Hans',
      ),
    );
    const { tools, actions, state, events } = setup('vouchers');
    await tools.reload();
    await actions.receiveVoucher(state.templates[0]);
    expect(api.receiveVoucher).not.toHaveBeenCalled();
    api.receiveVoucher.mockResolvedValue();
    await actions.receiveVoucher(state.templates[1]);
    expect(api.receiveVoucher).toHaveBeenCalledWith('2');
    await flushPromises();
    expect([state.notice, state.error]).toEqual(['优惠券已领取。', '']);
    expect(events.changed).toHaveBeenCalledOnce();
    api.receiveVoucher.mockRejectedValue(new Error('403'));
    await actions.receiveVoucher(state.templates[1]);
    expect(state.error).toBe('无法领取优惠券。');
  });

  it.each([
    [
      'community',
      [],
      [{ target_id: 5, target_type: 'life', title: '冷面' }],
      'vorlane.community.query',
      '冷面',
      '/community',
    ],
    [
      'used item',
      [{ items_id: 1001, favorite_scope: 'used' }],
      [],
      'vorlane.home.itemId',
      '1001',
      '/',
    ],
    [
      'mall product',
      [{ items_id: 5003, favorite_scope: 'product' }],
      [],
      'vorlane.mall.productId',
      '5003',
      '/mall',
    ],
  ])('opens a %s where it lives and closes', (_name, products, liked, key, value, path) => {
    const { actions, events } = setup('favorites');
    sessionStorage.clear();
    const [entry] = buildFavoritesPage(products, liked, 'zh-Hans');
    actions.openFavorite(entry);
    expect(sessionStorage.getItem(key)).toBe(value);
    expect(push).toHaveBeenLastCalledWith(path);
    expect(events.close).toHaveBeenCalledOnce();
  });

  it('the browse button closes and goes to the market', () => {
    const { actions, events } = setup('favorites');
    actions.browse();
    expect(events.close).toHaveBeenCalledOnce();
    expect(push).toHaveBeenLastCalledWith('/');
  });
});

describe('member tools lines', () => {
  const friends = () =>
    buildFriends(
      [
        { member_id: 2, raw_name: '朴志勇' },
        { member_id: 3, raw_name: '李春花' },
      ],
      'zh-Hans',
    );
  const favorites = () => buildFavoritesPage([{ items_id: 1 }], [], 'zh-Hans');

  // Each action starts from stale lines left by an earlier one and ends with only its own line.
  it.each<{
    name: string;
    mode: ToolsMode;
    act: (ctx: ReturnType<typeof setup>) => Promise<void>;
    lines: [string, string];
  }>([
    {
      name: 'a refused recharge after a successful one',
      mode: 'balance',
      act: async ({ actions, state }) => {
        api.redeemRechargeCard.mockRejectedValue(new Error('403'));
        state.cardNumber = '8812';
        await actions.recharge();
      },
      lines: ['无法使用该充值卡。', ''],
    },
    {
      name: 'an empty card number',
      mode: 'balance',
      act: ({ actions }) => actions.recharge(),
      lines: ['请输入充值卡号。', ''],
    },
    {
      name: 'a friend deleted after a failed delete',
      mode: 'friends',
      act: async ({ actions, state }) => {
        api.deleteFriend.mockResolvedValue();
        await actions.deleteFriend(state.friends[0]);
      },
      lines: ['', '已删除好友。'],
    },
    {
      name: 'a refused block',
      mode: 'friends',
      act: async ({ actions, state }) => {
        api.blockFriend.mockRejectedValue(new Error('403'));
        await actions.blockFriend(state.friends[0]);
      },
      lines: ['无法处理该请求。', ''],
    },
    {
      name: 'an alias saved',
      mode: 'friends',
      act: async ({ actions, state }) => {
        vi.spyOn(window, 'prompt').mockReturnValueOnce('老朴');
        api.setFriendAlias.mockResolvedValue();
        await actions.editAlias(state.friends[0]);
      },
      lines: ['', '好友备注已保存。'],
    },
    {
      name: 'a failed member search',
      mode: 'friends',
      act: async ({ actions, state }) => {
        api.searchMembers.mockRejectedValue(new Error('down'));
        state.searchKeyword = '文浩';
        await actions.search();
      },
      lines: ['无法搜索会员。', ''],
    },
    {
      name: 'an empty search',
      mode: 'friends',
      act: ({ actions }) => actions.search(),
      lines: ['请输入搜索内容。', ''],
    },
    {
      name: 'a favourite removed',
      mode: 'favorites',
      act: async ({ actions, state }) => {
        api.removeFavorite.mockResolvedValue();
        await actions.removeFavorite(state.favorites[0]);
      },
      lines: ['', '已取消收藏。'],
    },
  ])('$name leaves only its own line', async ({ mode, act, lines }) => {
    api.loadBalanceLog.mockResolvedValue(ledgerPage(1, false));
    api.loadFriends.mockResolvedValue(friends());
    vi.mocked(apiGetPage).mockResolvedValue({ data: {}, hasMore: false, pageTotal: 1 });
    const ctx = setup(mode);
    await ctx.tools.reload();
    if (mode === 'favorites') ctx.state.favorites = favorites();
    ctx.state.error = 'earlier error';
    ctx.state.notice = 'earlier notice';
    await act(ctx);
    expect([ctx.state.error, ctx.state.notice]).toEqual(lines);
  });

  it('adding a friend after the search field was emptied repeats the search that is shown', async () => {
    api.loadFriends.mockResolvedValue([]);
    const { tools, actions, state, events } = setup('friends');
    await tools.reload();
    const found = buildFriends([{ member_id: 13, friend_status: 'none' }], 'zh-Hans');
    api.searchMembers.mockResolvedValueOnce(found);
    state.searchKeyword = ' 文浩 ';
    await actions.search();
    state.searchKeyword = '';
    api.addFriend.mockResolvedValue();
    api.loadFriends.mockResolvedValue(
      buildFriends([{ member_id: 13, friend_status: 'pending' }], 'zh-Hans'),
    );
    api.searchMembers.mockResolvedValueOnce(
      buildFriends([{ member_id: 13, friend_status: 'pending' }], 'zh-Hans'),
    );
    await actions.addFriend(state.searchResults[0]);
    expect(api.searchMembers.mock.calls.map(([keyword]) => keyword)).toEqual(['文浩', '文浩']);
    expect([state.error, state.notice]).toEqual(['', '已添加好友。']);
    expect(state.searchResults[0].status).toBe('申请中');
    expect(events.changed).toHaveBeenCalledOnce();
  });

  it('an added friend counts even when the list cannot be refreshed afterwards', async () => {
    api.loadFriends.mockResolvedValue([]);
    const { tools, actions, state, events } = setup('friends');
    await tools.reload();
    api.addFriend.mockResolvedValue();
    api.loadFriends.mockRejectedValue(new Error('down'));
    await actions.addFriend(buildFriends([{ member_id: 13 }], 'zh-Hans')[0]);
    expect([state.error, state.notice]).toEqual(['无法加载记录。', '已添加好友。']);
    expect(events.changed).toHaveBeenCalledOnce();
  });
});
