import type { Ref } from 'vue';
import { useRouter } from 'vue-router';
import { HAND_OFF_KEYS, writeHandOff } from '../../shell/handOff';
import type { FavoriteEntry } from './favoriteEntry';
import type { FriendEntry } from './friendEntry';
import {
  addFriend as addFriendCall,
  blockFriend as blockFriendCall,
  deleteFriend as deleteFriendCall,
  loadFriends,
  redeemRechargeCard,
  receiveVoucher as receiveVoucherCall,
  removeFavorite as removeFavoriteCall,
  searchMembers,
  setFriendAlias,
} from './memberToolsApi';
import type { MemberTools } from './useMemberTools';
import type { VoucherTemplate } from './voucherEntry';

type Translate = (key: string, params?: Record<string, unknown>) => string;

export interface ToolEvents {
  changed: () => void;
  close: () => void;
}

/** Recharge, favourites, friends and vouchers: the dialog's row actions. */
export function useMemberToolActions(
  tools: MemberTools,
  locale: Ref<string>,
  t: Translate,
  events: ToolEvents,
) {
  const router = useRouter();
  const { state, reload } = tools;
  // The keyword of the search whose results are shown.
  let searched = '';

  function clearLines(): void {
    state.error = '';
    state.notice = '';
  }

  /** Starts a guarded action: false while another one runs. */
  function begin(key: string): boolean {
    if (state.busyKey) return false;
    state.busyKey = key;
    clearLines();
    return true;
  }

  async function recharge(): Promise<void> {
    if (state.busyKey) return;
    const card = state.cardNumber.trim();
    if (!card) {
      clearLines();
      state.error = t('memberTools.rechargeRequired');
      return;
    }
    begin('recharge');
    try {
      await redeemRechargeCard(card);
      state.cardNumber = '';
      events.changed();
      await reload();
      state.notice = t('memberTools.rechargeSuccess');
    } catch {
      state.error = t('memberTools.rechargeFailed');
    } finally {
      state.busyKey = '';
    }
  }

  async function removeFavorite(entry: FavoriteEntry): Promise<void> {
    if (state.busyKey) return;
    if (!window.confirm(t('memberTools.favoriteRemoveConfirm'))) return;
    if (!begin(entry.id)) return;
    try {
      await removeFavoriteCall(entry);
      state.favorites = state.favorites.filter((item) => item.id !== entry.id);
      state.notice = t('memberTools.favoriteRemoved');
      events.changed();
    } catch {
      state.error = t('memberTools.actionFailed');
    } finally {
      state.busyKey = '';
    }
  }

  function openFavorite(entry: FavoriteEntry): void {
    if (entry.kind === 'community') {
      writeHandOff(HAND_OFF_KEYS.communityQuery, entry.title);
      void router.push('/community');
    } else if (entry.targetType === 'used') {
      writeHandOff(HAND_OFF_KEYS.homeItemId, entry.targetId);
      void router.push('/');
    } else {
      writeHandOff(HAND_OFF_KEYS.mallProductId, entry.targetId);
      void router.push('/mall');
    }
    events.close();
  }

  function browse(): void {
    events.close();
    void router.push('/');
  }

  async function search(): Promise<void> {
    if (state.busyKey) return;
    const keyword = state.searchKeyword.trim();
    if (!keyword) {
      clearLines();
      state.error = t('memberTools.friendSearchRequired');
      return;
    }
    begin('friend-search');
    try {
      state.searchResults = await searchMembers(keyword, locale.value);
      searched = keyword;
    } catch {
      state.error = t('memberTools.friendSearchFailed');
    } finally {
      state.busyKey = '';
    }
  }

  async function addFriend(entry: FriendEntry): Promise<void> {
    if (!begin(`friend-${entry.id}`)) return;
    try {
      try {
        await addFriendCall(entry.id);
      } catch {
        state.error = t('memberTools.actionFailed');
        return;
      }
      // The friend is added whatever the refresh below answers.
      events.changed();
      state.notice = t('memberTools.friendAdded');
      state.friends = await loadFriends(locale.value);
      // The results shown came from this keyword, whatever the field holds now.
      if (searched) state.searchResults = await searchMembers(searched, locale.value);
    } catch {
      state.error = t('memberTools.loadFailed');
    } finally {
      state.busyKey = '';
    }
  }

  async function editAlias(entry: FriendEntry): Promise<void> {
    const answer = window.prompt(t('memberTools.aliasPrompt'), entry.alias);
    if (answer === null) return;
    const alias = answer.trim();
    clearLines();
    try {
      await setFriendAlias(entry.id, alias);
      state.friends = state.friends.map((friend) =>
        friend.id === entry.id ? { ...friend, alias, name: alias || friend.name } : friend,
      );
      state.notice = t('memberTools.aliasSaved');
    } catch {
      state.error = t('memberTools.actionFailed');
    }
  }

  async function dropFriend(entry: FriendEntry, block: boolean): Promise<void> {
    const ask = block ? 'memberTools.friendBlockConfirm' : 'memberTools.friendRemoveConfirm';
    if (!window.confirm(t(ask))) return;
    clearLines();
    try {
      await (block ? blockFriendCall(entry.id) : deleteFriendCall(entry.id));
      state.friends = state.friends.filter((friend) => friend.id !== entry.id);
      state.notice = t(block ? 'memberTools.friendBlocked' : 'memberTools.friendRemoved');
      events.changed();
    } catch {
      state.error = t('memberTools.actionFailed');
    }
  }

  async function receiveVoucher(template: VoucherTemplate): Promise<void> {
    if (!template.canReceive || !begin(`voucher-${template.templateId}`)) return;
    try {
      await receiveVoucherCall(template.templateId);
      events.changed();
      await reload();
      state.notice = t('memberTools.voucherReceived');
    } catch {
      state.error = t('memberTools.voucherReceiveFailed');
    } finally {
      state.busyKey = '';
    }
  }

  return {
    recharge,
    removeFavorite,
    openFavorite,
    browse,
    search,
    addFriend,
    editAlias,
    blockFriend: (entry: FriendEntry) => dropFriend(entry, true),
    deleteFriend: (entry: FriendEntry) => dropFriend(entry, false),
    receiveVoucher,
  };
}
