import { reactive, ref, type Ref } from 'vue';
import { useRouter } from 'vue-router';
import { useAuthStore } from '../core/authStore';
import { API_ROOT } from '../core/config';
import { hostInvoke, isInsideHost } from '../core/hostBridge';
import { writeChatHandOff } from '../shell/handOff';
import { blockSeller, reportMarketItem, setFavorite } from './marketApi';
import { shareLink } from './marketFormat';
import type { MarketItem } from './marketItem';
import type { ActionDialog } from './useActionDialog';
import type { ItemDetail } from './useItemDetail';

type Translate = (key: string) => string;

async function writeShareLink(title: string, link: string): Promise<void> {
  if (isInsideHost()) {
    await hostInvoke('clipboard_write_text', { text: link });
    return;
  }
  if (typeof navigator.share === 'function') {
    await navigator.share({ title, url: link });
    return;
  }
  if (navigator.clipboard?.writeText) {
    await navigator.clipboard.writeText(link);
    return;
  }
  throw new Error('CLIPBOARD_UNAVAILABLE');
}

/** Favourite, share, report, block and chat for the selected item. */
export function useItemActions(
  items: Ref<MarketItem[]>,
  detail: ItemDetail,
  dialog: ActionDialog,
  t: Translate,
) {
  const auth = useAuthStore();
  const router = useRouter();
  const notice = ref('');
  const busy = reactive({ favorite: false, share: false, report: false, block: false });

  function tell(key: string) {
    notice.value = t(key);
    dialog.showNotice(notice.value);
  }

  function isOwnItem(item: MarketItem): boolean {
    const userId =
      auth.user?.id === undefined || auth.user?.id === null ? '' : String(auth.user.id);
    return userId !== '' && item.sellerId !== '' && userId === item.sellerId;
  }

  async function toggleFavorite() {
    const item = detail.selected.value;
    if (!item || busy.favorite) return;
    if (!auth.isAuthenticated) {
      notice.value = t('home.loginRequired');
      return;
    }
    const target = !item.favorite;
    busy.favorite = true;
    notice.value = '';
    try {
      await setFavorite(item.id, target);
      const favorites = Math.max(0, item.favorites + (target ? 1 : -1));
      detail.updateSelected({ favorite: target, favorites });
      notice.value = t(target ? 'home.favoriteAdded' : 'home.favoriteRemoved');
    } catch {
      notice.value = t('home.actionFailed');
    } finally {
      busy.favorite = false;
    }
  }

  async function share() {
    const item = detail.selected.value;
    if (!item || busy.share) return;
    busy.share = true;
    notice.value = '';
    try {
      await writeShareLink(item.title, shareLink(API_ROOT, item.id));
      tell('home.linkCopied');
    } catch {
      tell('home.actionFailed');
    } finally {
      busy.share = false;
    }
  }

  async function report() {
    const item = detail.selected.value;
    if (!item || busy.report) return;
    if (!auth.isAuthenticated) return tell('home.loginRequired');
    if (!(await dialog.ask(t('home.reportConfirm')))) return;
    busy.report = true;
    try {
      await reportMarketItem(item, t('home.reportReason'));
      tell('home.reported');
    } catch {
      tell('home.actionFailed');
    } finally {
      busy.report = false;
    }
  }

  async function block() {
    const item = detail.selected.value;
    if (!item || busy.block) return;
    if (!auth.isAuthenticated) return tell('home.loginRequired');
    if (!item.sellerId) return dialog.showNotice(t('home.actionFailed'));
    if (isOwnItem(item)) return dialog.showNotice(t('home.ownSellerBlock'));
    if (!(await dialog.ask(t('home.blockConfirm')))) return;
    busy.block = true;
    try {
      await blockSeller(item, t('home.blockReason'));
      const seller = item.sellerId;
      items.value = items.value.filter((entry) => String(entry.sellerId) !== seller);
      detail.invalidateDetail();
      detail.clearSelection();
      if (items.value.length) void detail.selectItem(items.value[0]);
      tell('home.blocked');
    } catch {
      tell('home.actionFailed');
    } finally {
      busy.block = false;
    }
  }

  function chat() {
    const item = detail.selected.value;
    if (!auth.isAuthenticated) return tell('home.loginRequired');
    if (!item || !item.sellerId) return dialog.showNotice(t('home.actionFailed'));
    if (isOwnItem(item)) return dialog.showNotice(t('home.ownItemChat'));
    writeChatHandOff({
      memberId: item.sellerId,
      title: item.title,
      itemId: item.id,
      itemCommonId: item.commonId || '',
      saleScene: 'personal_used',
      itemStatus: item.status,
    });
    void router.push('/messages');
  }

  return { notice, busy, toggleFavorite, share, report, block, chat };
}
