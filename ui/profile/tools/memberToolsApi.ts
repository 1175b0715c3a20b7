// The member tools' service calls: ledgers, recharge, favourites, friends and vouchers.
import { apiGet, apiGetPage, apiPostForm, apiPostFormPage, apiPostJson } from '../../core/api';
import { asObject } from '../memberRecords';
import {
  buildBalanceEntries,
  buildPointsEntries,
  buildPointsRule,
  type LedgerEntry,
  type PointsRule,
} from './ledgerEntry';
import { buildFavoritesPage, type FavoriteEntry } from './favoriteEntry';
import { buildFriends, type FriendEntry } from './friendEntry';
import {
  buildHeldVouchers,
  buildVoucherTemplates,
  type VoucherEntry,
  type VoucherTemplate,
} from './voucherEntry';

export interface ToolPage<T> {
  entries: T[];
  hasMore: boolean;
}

function read(locale: string) {
  return { locale, lang: locale };
}

export async function loadBalanceLog(page: number, locale: string): Promise<ToolPage<LedgerEntry>> {
  const result = await apiGetPage('member_fund', 'predepositlog', {
    curpage: page,
    ...read(locale),
  });
  return { entries: buildBalanceEntries(result.data, page, locale), hasMore: result.hasMore };
}

export async function redeemRechargeCard(cardNumber: string): Promise<void> {
  await apiPostForm('member_fund', 'rechargecard_add', { rc_sn: cardNumber.trim() });
}

export async function loadPointsLog(page: number, locale: string): Promise<ToolPage<LedgerEntry>> {
  const result = await apiGetPage('member_points', 'pointslog', { curpage: page, ...read(locale) });
  return {
    entries: buildPointsEntries(asObject(result.data).log_list, page, locale),
    hasMore: result.hasMore,
  };
}

export async function loadPointsRule(locale: string): Promise<PointsRule> {
  return buildPointsRule(
    asObject(await apiGet('member_points', 'points_rule', read(locale))).rules,
  );
}

/** Both favourite lists for the same page; more follow while either has more. */
export async function loadFavorites(
  page: number,
  locale: string,
): Promise<ToolPage<FavoriteEntry>> {
  const paging = { curpage: page, page, limit: 20, ...read(locale) };
  const [products, liked] = await Promise.all([
    apiGetPage('member_favorites', 'favorites_list', { ...paging, scope: 'all' }),
    apiGetPage('member_neighborhood_hub', 'liked_list', paging),
  ]);
  return {
    entries: buildFavoritesPage(
      asObject(products.data).favorites_list,
      asObject(liked.data).lists,
      locale,
    ),
    hasMore: products.hasMore || liked.hasMore,
  };
}

export async function removeFavorite(entry: FavoriteEntry): Promise<void> {
  if (entry.kind === 'community') {
    await apiPostJson('member_neighborhood_hub', 'toggle_like', {
      target_type: entry.targetType,
      target_id: entry.targetId,
      liked: 0,
    });
    return;
  }
  await apiPostForm('member_favorites', 'favorites_del', {
    fav_id: entry.targetId,
    items_id: entry.targetId,
  });
}

export async function loadFriends(locale: string): Promise<FriendEntry[]> {
  const data = await apiGet('member_friend', 'list', {
    include_blocked: 0,
    limit: 80,
    ...read(locale),
  });
  return buildFriends(asObject(data).friend_list, locale);
}

export async function searchMembers(keyword: string, locale: string): Promise<FriendEntry[]> {
  const data = await apiGet('member_friend', 'search', {
    keyword: keyword.trim(),
    limit: 30,
    ...read(locale),
  });
  return buildFriends(asObject(data).member_list, locale);
}

export async function addFriend(memberId: string): Promise<void> {
  await apiPostJson('member_friend', 'add', {
    member_id: memberId,
    source_type: 'desktop_friend_manage',
  });
}

export async function setFriendAlias(memberId: string, alias: string): Promise<void> {
  await apiPostJson('member_friend', 'alias', { member_id: memberId, alias: alias.trim() });
}

export async function deleteFriend(memberId: string): Promise<void> {
  await apiPostJson('member_friend', 'delete', { member_id: memberId });
}

export async function blockFriend(memberId: string): Promise<void> {
  await apiPostJson('member_friend', 'block', { member_id: memberId });
}

export async function loadHeldVouchers(
  page: number,
  locale: string,
): Promise<ToolPage<VoucherEntry>> {
  const result = await apiPostFormPage('member_voucher', 'voucher_list', {
    curpage: page,
    voucher_state: 1,
    ...read(locale),
  });
  return {
    entries: buildHeldVouchers(asObject(result.data).voucher_list, locale),
    hasMore: result.hasMore,
  };
}

export async function loadVoucherTemplates(locale: string): Promise<VoucherTemplate[]> {
  const result = await apiPostFormPage('member_voucher', 'template_list', {
    curpage: 1,
    ...read(locale),
  });
  return buildVoucherTemplates(asObject(result.data).template_list, locale);
}

export async function receiveVoucher(templateId: string): Promise<void> {
  await apiPostForm('member_voucher', 'voucher_freeex', { tid: templateId });
}
