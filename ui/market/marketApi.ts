// The market's service calls, all through the request layer.
import { apiGet, apiGetPage, apiPostForm, getSessionToken } from '../core/api';
import { asList, asRecord } from '../core/serviceRecord';
import {
  buildCategories,
  buildDetailItem,
  buildMarketItem,
  type MarketCategory,
  type MarketItem,
  type MarketSort,
} from './marketItem';

export const MARKET_PAGE_SIZE = 30;

export interface MarketPage {
  items: MarketItem[];
  hasMore: boolean;
  pageTotal: number;
}

export interface MarketQuery {
  keyword: string;
  categoryId: string;
  sort: MarketSort;
  page: number;
  limit: number;
}

function contentLang(locale: string): string {
  return locale === 'ko' ? 'ko' : 'zh';
}

export async function loadMarketCategories(locale: string): Promise<MarketCategory[]> {
  const data = await apiGet('used_home', 'index', { locale, lang: locale });
  return buildCategories(data, locale);
}

export async function checkFavorites(ids: readonly string[]): Promise<Set<string>> {
  const data = await apiPostForm('member_favorites', 'favorites_check', {
    items_ids: ids.join(','),
  });
  return new Set(asList(asRecord(data).favorite_ids).map((id) => String(id)));
}

async function markFavorites(items: MarketItem[]): Promise<MarketItem[]> {
  if (!getSessionToken() || items.length === 0) return items;
  try {
    const marked = await checkFavorites(items.map((item) => item.id));
    return items.map((item) => ({ ...item, favorite: marked.has(item.id) }));
  } catch {
    return items;
  }
}

export async function loadMarketItems(locale: string, query: MarketQuery): Promise<MarketPage> {
  const params: Record<string, string | number> = {
    curpage: query.page,
    limit: query.limit,
    keyword: query.keyword.trim(),
    gc_id: query.categoryId,
    sort: query.sort,
    sale_scene: 'personal_used',
    include_completed: 0,
    locale,
    lang: locale,
  };
  let reply = await apiGetPage('used_home', 'items_list', {
    ...params,
    content_lang: contentLang(locale),
  });
  if (asList(asRecord(reply.data).items_list).length === 0 && !reply.pageTotal) {
    // Nothing in the requested language: fall back to every language.
    reply = await apiGetPage('used_home', 'items_list', params);
  }
  const items = asList(asRecord(reply.data).items_list)
    .map((entry) => buildMarketItem(entry, locale))
    .filter((item) => item.id !== '');
  return { items: await markFavorites(items), hasMore: reply.hasMore, pageTotal: reply.pageTotal };
}

export async function loadMarketItem(id: string, locale: string): Promise<MarketItem> {
  const data = await apiGet('used_home', 'items_detail', { items_id: id, locale, lang: locale });
  const item = buildDetailItem(data, id, locale);
  if (getSessionToken() && item.id) {
    try {
      item.favorite = (await checkFavorites([item.id])).has(item.id);
    } catch {
      // The list record's mark stays.
    }
  }
  return item;
}

export async function setFavorite(id: string, on: boolean): Promise<void> {
  if (on) await apiPostForm('member_favorites', 'favorites_add', { items_id: id });
  else await apiPostForm('member_favorites', 'favorites_del', { fav_id: id });
}

function contentFields(item: MarketItem) {
  return {
    content_type: 'personal_used',
    content_id: item.id,
    content_title: item.title,
    content_text: item.description,
  };
}

export async function reportMarketItem(item: MarketItem, reason: string): Promise<void> {
  await apiPostForm('member_inform', 'inform_add', {
    action_type: 'report',
    reason,
    ...contentFields(item),
    author_id: item.sellerId || 0,
    author_name: item.seller,
    route: '/items/' + item.id,
  });
}

export async function blockSeller(item: MarketItem, reason: string): Promise<void> {
  await apiPostForm('member_ugc_block', 'block_add', {
    action_type: 'block',
    reason,
    ...contentFields(item),
    target_author_id: item.sellerId || 0,
    target_author_name: item.seller,
    route: '/items/' + item.id,
    block_state: 1,
  });
}
