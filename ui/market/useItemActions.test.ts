import { flushPromises, mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, ref } from 'vue';
import { useAuthStore } from '../core/authStore';
import { createCatalogue } from '../shell/i18n';
import zhHans from '../shell/i18n/zh-Hans';
import { blockSeller, loadMarketItem, reportMarketItem, setFavorite } from './marketApi';
import { buildMarketItem, type MarketItem } from './marketItem';
import { useActionDialog } from './useActionDialog';
import { useItemActions } from './useItemActions';
import { useItemDetail } from './useItemDetail';

vi.mock('./marketApi', () => ({
  loadMarketItem: vi.fn(),
  setFavorite: vi.fn(),
  reportMarketItem: vi.fn(),
  blockSeller: vi.fn(),
}));
const push = vi.fn();
vi.mock('vue-router', () => ({ useRouter: () => ({ push }) }));

const home = zhHans.home;

function item(id: string, sellerId: string, favorites = 0): MarketItem {
  return {
    ...buildMarketItem({ items_id: id, items_name: `t${id}` }, 'zh-Hans'),
    sellerId,
    favorites,
  };
}

function setup(signedInAs: string | null, list: MarketItem[]) {
  const pinia = createPinia();
  setActivePinia(pinia);
  if (signedInAs) {
    useAuthStore().session = {
      token: 'tok',
      signedInAt: 1,
      user: { id: signedInAs, username: 'u', displayName: 'u', mobile: '', avatar: '' },
    };
  }
  const i18n = createCatalogue('zh-Hans');
  let api!: {
    items: ReturnType<typeof ref<MarketItem[]>>;
    detail: ReturnType<typeof useItemDetail>;
    dialog: ReturnType<typeof useActionDialog>;
    actions: ReturnType<typeof useItemActions>;
  };
  const Host = defineComponent({
    setup() {
      const items = ref(list);
      const detail = useItemDetail(items, ref('zh-Hans'));
      const dialog = useActionDialog();
      const actions = useItemActions(items, detail, dialog, (key) => i18n.global.t(key));
      api = { items, detail, dialog, actions };
      return () => null;
    },
  });
  const wrapper = mount(Host, { global: { plugins: [pinia, i18n] } });
  return { ...api, wrapper };
}

beforeEach(() => {
  vi.clearAllMocks();
  vi.mocked(loadMarketItem).mockRejectedValue(new Error('offline'));
});

describe('market actions', () => {
  it('a signed-out heart shows only the notice; a signed-out report shows notice and dialog', async () => {
    const { detail, dialog, actions } = setup(null, [item('1', '5')]);
    await detail.selectItem(item('1', '5'));
    await actions.toggleFavorite();
    expect(actions.notice.value).toBe(home.loginRequired);
    expect(dialog.dialog.open).toBe(false);
    await actions.report();
    expect(dialog.dialog).toMatchObject({ open: true, mode: 'alert', message: home.loginRequired });
    expect(setFavorite).not.toHaveBeenCalled();
    expect(reportMarketItem).not.toHaveBeenCalled();
  });

  it('removing a favourite whose count is 0 leaves the count at 0, on the card as well', async () => {
    const listed = { ...item('1', '5'), favorite: true };
    const { items, detail, actions } = setup('9', [listed]);
    await detail.selectItem(listed);
    vi.mocked(setFavorite).mockResolvedValueOnce();
    await actions.toggleFavorite();
    expect(setFavorite).toHaveBeenCalledWith('1', false);
    expect(detail.selected.value).toMatchObject({ favorite: false, favorites: 0 });
    expect(items.value![0]).toMatchObject({ favorite: false, favorites: 0 });
    expect(actions.notice.value).toBe(home.favoriteRemoved);
  });

  it('own item: chat and block refuse, report goes ahead after confirmation', async () => {
    const own = item('1', '9');
    const { detail, dialog, actions } = setup('9', [own]);
    await detail.selectItem(own);
    actions.chat();
    expect(dialog.dialog.message).toBe(home.ownItemChat);
    await actions.block();
    expect(dialog.dialog.message).toBe(home.ownSellerBlock);
    expect(blockSeller).not.toHaveBeenCalled();

    vi.mocked(reportMarketItem).mockResolvedValueOnce();
    const reporting = actions.report();
    expect(dialog.dialog).toMatchObject({
      open: true,
      mode: 'confirm',
      message: home.reportConfirm,
    });
    dialog.answer(true);
    await reporting;
    expect(reportMarketItem).toHaveBeenCalledWith(own, home.reportReason);
    expect(dialog.dialog).toMatchObject({ mode: 'alert', message: home.reported });
    expect(push).not.toHaveBeenCalled();
  });

  it('blocking the seller of every listed item empties the list and the selection', async () => {
    const list = [item('1', '5'), item('2', '5')];
    const { items, detail, dialog, actions } = setup('9', list);
    await detail.selectItem(list[0]);
    vi.mocked(blockSeller).mockResolvedValueOnce();
    const blocking = actions.block();
    dialog.answer(true);
    await blocking;
    expect(items.value).toEqual([]);
    expect(detail.selected.value).toBeNull();
    expect(dialog.dialog).toMatchObject({ open: true, mode: 'alert', message: home.blocked });
  });

  it('a notice closes a waiting confirmation as answered no', async () => {
    const { detail, dialog, actions } = setup('9', [item('1', '5')]);
    await detail.selectItem(item('1', '5'));
    const blocking = actions.block();
    dialog.showNotice(home.linkCopied);
    await blocking;
    expect(blockSeller).not.toHaveBeenCalled();
    expect(dialog.dialog).toMatchObject({ open: true, mode: 'alert', message: home.linkCopied });
  });

  it('leaving the view answers a waiting confirmation with no', async () => {
    const { detail, actions, wrapper } = setup('9', [item('1', '5')]);
    await detail.selectItem(item('1', '5'));
    const reporting = actions.report();
    wrapper.unmount();
    await reporting;
    expect(reportMarketItem).not.toHaveBeenCalled();
  });

  it('chat hands the seller over and opens the message centre', async () => {
    const listed = { ...item('1', '5'), commonId: '', status: 'reserved' as const };
    const { detail, actions } = setup('9', [listed]);
    await detail.selectItem(listed);
    actions.chat();
    await flushPromises();
    expect(JSON.parse(sessionStorage.getItem('vorlane.chat.target')!)).toEqual({
      memberId: '5',
      title: 't1',
      itemId: '1',
      itemCommonId: '',
      saleScene: 'personal_used',
      itemStatus: 'reserved',
    });
    expect(push).toHaveBeenCalledWith('/messages');
  });

  it('shares through the host clipboard inside the host', async () => {
    const invoke = vi.fn().mockResolvedValue(null);
    window.__VORLANE_HOST__ = { invoke };
    const { detail, dialog, actions } = setup(null, [item('123', '5')]);
    await detail.selectItem(item('123', '5'));
    await actions.share();
    expect(invoke).toHaveBeenCalledWith('clipboard_write_text', {
      text: 'https://127.0.0.1:43117/shop/index.php?_Action=items&_Method=detail&items_id=123',
    });
    expect(dialog.dialog.message).toBe(home.linkCopied);
    invoke.mockRejectedValueOnce(new Error('refused'));
    await actions.share();
    expect(actions.notice.value).toBe(home.actionFailed);
  });
});
