import { reactive, type Ref } from 'vue';
import { useAuthStore } from '../../core/authStore';
import type { ToolsMode } from '../profileLinks';
import type { LedgerEntry, PointsRule } from './ledgerEntry';
import { mergeFavorites, type FavoriteEntry } from './favoriteEntry';
import type { FriendEntry } from './friendEntry';
import {
  loadBalanceLog,
  loadFavorites,
  loadFriends,
  loadHeldVouchers,
  loadPointsLog,
  loadPointsRule,
  loadVoucherTemplates,
} from './memberToolsApi';
import type { VoucherEntry, VoucherTemplate } from './voucherEntry';

type Translate = (key: string, params?: Record<string, unknown>) => string;
export type VoucherTab = 'owned' | 'available';

export interface MemberToolsState {
  loading: boolean;
  loadingMore: boolean;
  busyKey: string;
  error: string;
  notice: string;
  page: number;
  hasMore: boolean;
  ledger: LedgerEntry[];
  favorites: FavoriteEntry[];
  friends: FriendEntry[];
  searchResults: FriendEntry[];
  searchKeyword: string;
  heldVouchers: VoucherEntry[];
  templates: VoucherTemplate[];
  voucherTab: VoucherTab;
  pointsRule: PointsRule | null;
  cardNumber: string;
}

function emptyState(): MemberToolsState {
  return {
    loading: false,
    loadingMore: false,
    busyKey: '',
    error: '',
    notice: '',
    page: 1,
    hasMore: false,
    ledger: [],
    favorites: [],
    friends: [],
    searchResults: [],
    searchKeyword: '',
    heldVouchers: [],
    templates: [],
    voucherTab: 'owned',
    pointsRule: null,
    cardNumber: '',
  };
}

/** The dialog's lists for one mode: a reload from empty and further pages. */
export function useMemberTools(mode: Ref<ToolsMode | null>, locale: Ref<string>, t: Translate) {
  const auth = useAuthStore();
  const state = reactive<MemberToolsState>(emptyState());
  // A reload supersedes whatever page was still on its way.
  let generation = 0;

  async function loadPage(page: number, current: number): Promise<void> {
    const lang = locale.value;
    switch (mode.value) {
      case 'balance': {
        const result = await loadBalanceLog(page, lang);
        if (current !== generation) return;
        state.ledger.push(...result.entries);
        state.hasMore = result.hasMore;
        return;
      }
      case 'points': {
        const [result, rule] = await Promise.all([
          loadPointsLog(page, lang),
          page === 1 ? loadPointsRule(lang).catch(() => null) : Promise.resolve(state.pointsRule),
        ]);
        if (current !== generation) return;
        state.ledger.push(...result.entries);
        state.pointsRule = rule;
        state.hasMore = result.hasMore;
        return;
      }
      case 'favorites': {
        const result = await loadFavorites(page, lang);
        if (current !== generation) return;
        state.favorites = mergeFavorites(state.favorites, result.entries);
        state.hasMore = result.hasMore;
        return;
      }
      case 'friends': {
        const friends = await loadFriends(lang);
        if (current !== generation) return;
        state.friends = friends;
        return;
      }
      case 'vouchers': {
        const [held, templates] = await Promise.all([
          loadHeldVouchers(page, lang),
          page === 1 ? loadVoucherTemplates(lang).catch(() => []) : Promise.resolve(null),
        ]);
        if (current !== generation) return;
        state.heldVouchers.push(...held.entries);
        if (templates) state.templates = templates;
        if (state.heldVouchers.length === 0 && state.templates.length > 0) {
          state.voucherTab = 'available';
        }
        state.hasMore = held.hasMore;
        return;
      }
      default:
    }
  }

  async function reload(): Promise<void> {
    if (!auth.isAuthenticated || !mode.value) return;
    const current = ++generation;
    const keep = { busyKey: state.busyKey };
    Object.assign(state, emptyState(), keep, { loading: true });
    try {
      await loadPage(1, current);
    } catch {
      if (current === generation) state.error = t('memberTools.loadFailed');
    } finally {
      if (current === generation) state.loading = false;
    }
  }

  async function loadMore(): Promise<void> {
    if (state.loading || state.loadingMore || !state.hasMore) return;
    const current = generation;
    state.loadingMore = true;
    state.error = '';
    try {
      await loadPage(state.page + 1, current);
      if (current === generation) state.page += 1;
    } catch {
      if (current === generation) state.error = t('memberTools.loadFailed');
    } finally {
      if (current === generation) state.loadingMore = false;
    }
  }

  return { state, reload, loadMore };
}

export type MemberTools = ReturnType<typeof useMemberTools>;
