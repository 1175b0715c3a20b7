// Favourites: mall products and second-hand items, then liked community posts.
import { cleanWritten, parseNumber } from '../../core/text';
import { cleanLocalText, firstOf, idText, recordList, type ServiceRecord } from '../memberRecords';

export interface FavoriteEntry {
  id: string;
  targetId: string;
  targetType: string;
  kind: 'product' | 'community';
  title: string;
  subtitle: string;
  image: string;
  price: number;
  date: string;
}

export function buildProductFavorite(record: ServiceRecord, locale: string): FavoriteEntry {
  const targetId = idText(firstOf(record, 'items_id', 'fav_id'));
  const used = record.favorite_scope === 'used';
  return {
    id: `product-${targetId}`,
    targetId,
    targetType: used ? 'used' : 'product',
    kind: 'product',
    // A member's listing keeps its Korean title; a mall product is a service record.
    title: used ? cleanWritten(record.items_name) : cleanLocalText(record.items_name, locale),
    subtitle: cleanLocalText(
      firstOf(record, 'store_name', 'personal_region_text', 'gc_name'),
      locale,
    ),
    image: idText(firstOf(record, 'items_image_url', 'items_image')),
    price: parseNumber(firstOf(record, 'items_price_raw', 'items_price')),
    date: idText(record.fav_time_text),
  };
}

export function buildLikedFavorite(record: ServiceRecord, locale: string): FavoriteEntry {
  const targetType = idText(firstOf(record, 'target_type', 'source_type', 'identity')) || 'post';
  const targetId = idText(firstOf(record, 'target_id', 'id', 'post_id'));
  const firstImage = recordList(record.images)[0];
  return {
    id: `community-${targetType}-${targetId}`,
    targetId,
    targetType,
    kind: 'community',
    title: cleanWritten(firstOf(record, 'title', 'name')),
    subtitle: cleanLocalText(firstOf(record, 'place', 'member_name', 'category_name'), locale),
    image: idText(firstOf(record, 'cover', 'cover_url', 'image') ?? firstImage?.url),
    price: 0,
    date: idText(firstOf(record, 'favorite_time_text', 'updated_at_text')),
  };
}

/** One page: the products of the page, then its liked posts; entries without a target dropped. */
export function buildFavoritesPage(
  products: unknown,
  liked: unknown,
  locale: string,
): FavoriteEntry[] {
  return [
    ...recordList(products).map((record) => buildProductFavorite(record, locale)),
    ...recordList(liked).map((record) => buildLikedFavorite(record, locale)),
  ].filter((entry) => entry.targetId !== '');
}

/** Appends the entries whose id the list does not hold yet. */
export function mergeFavorites(list: FavoriteEntry[], page: FavoriteEntry[]): FavoriteEntry[] {
  const seen = new Set(list.map((entry) => entry.id));
  const out = [...list];
  for (const entry of page) {
    if (seen.has(entry.id)) continue;
    seen.add(entry.id);
    out.push(entry);
  }
  return out;
}
