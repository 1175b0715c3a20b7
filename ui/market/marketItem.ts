// Builds the market's display records from the service's item records.
import {
  asList,
  asRecord,
  firstPresent,
  idText,
  itemImageUrl,
  uniqueImages,
  urlText,
  type ServiceRecord,
} from '../core/serviceRecord';
import {
  cleanName,
  cleanText,
  cleanWritten,
  maskPhone,
  parseNumber,
  relativeTime,
} from '../core/text';

export type MarketItemStatus = 'available' | 'reserved' | 'sold';
export type MarketSort = 'latest' | 'price_asc' | 'price_desc';

export interface MarketCategory {
  id: string;
  name: string;
}

export interface MarketItem {
  id: string;
  commonId: string;
  title: string;
  price: number;
  location: string;
  /** Seconds since the epoch, 0 when unknown. */
  publishTime: number;
  timeAgo: string;
  category: string;
  status: MarketItemStatus;
  image: string;
  images: string[];
  description: string;
  seller: string;
  sellerId: string;
  favorites: number;
  views: number;
  /** The signed-in member's mark; undefined when no mark was fetched. */
  favorite: boolean | undefined;
}

export function marketSellerName(record: ServiceRecord, locale: string): string {
  const raw = firstPresent(record, 'nickname', 'member_truename', 'store_name', 'member_name');
  return cleanName(maskPhone(raw), locale);
}

function tradeStatus(value: unknown): MarketItemStatus {
  return value === 'reserved' || value === 'sold' ? value : 'available';
}

export function buildMarketItem(source: unknown, locale: string): MarketItem {
  const record = asRecord(source);
  const imageList = asList(record.image_list);
  const image =
    urlText(firstPresent(record, 'items_image_url', 'items_thumb')) ||
    (imageList.length ? itemImageUrl(imageList[0]) : '');
  const publishTime = parseNumber(firstPresent(record, 'sort_time', 'items_addtime'));
  return {
    id: idText(record.items_id),
    commonId: idText(record.items_commonid),
    title: cleanWritten(record.items_name),
    price: parseNumber(record.items_price),
    location: cleanText(record.personal_region_text, locale),
    publishTime,
    timeAgo: relativeTime(publishTime, locale),
    category: idText(record.gc_id),
    status: tradeStatus(record.personal_trade_status),
    image,
    images: uniqueImages([...imageList.map(itemImageUrl), image]),
    description: cleanWritten(firstPresent(record, 'items_jingle', 'items_body')),
    seller: marketSellerName(record, locale),
    sellerId: idText(record.member_id),
    favorites: parseNumber(record.favorite_count),
    views: parseNumber(record.click_count),
    favorite: undefined,
  };
}

/** The detail reply of one item: the item record, its images, its seller and its counts. */
export function buildDetailItem(source: unknown, requestedId: string, locale: string): MarketItem {
  const data = asRecord(source);
  const info = asRecord(data.items_info);
  const base = buildMarketItem({ ...info, click_count: info.items_click }, locale);
  const images = uniqueImages([
    ...asList(data.image_list).map(itemImageUrl),
    urlText(info.items_image_url) || base.image,
  ]);
  const store =
    data.store_info === undefined || data.store_info === null ? null : asRecord(data.store_info);
  return {
    ...base,
    // A reply without its own id still belongs to the item that was asked for.
    id: base.id || requestedId,
    image: images[0] || base.image,
    images,
    seller: store ? marketSellerName(store, locale) : '',
    sellerId: store ? idText(store.member_id) : '',
    favorites: parseNumber(data.favorite_count),
    views: parseNumber(info.items_click),
  };
}

export function buildCategories(source: unknown, locale: string): MarketCategory[] {
  return asList(asRecord(source).category_list)
    .map((entry) => {
      const record = asRecord(entry);
      return { id: idText(record.gc_id), name: cleanText(record.gc_name, locale) };
    })
    .filter((category) => category.id !== '' && category.name !== '');
}

/** Overlays a newer record; an unknown favourite mark keeps the older record's mark. */
export function overlayItem(base: MarketItem, newer: MarketItem): MarketItem {
  return { ...base, ...newer, favorite: newer.favorite ?? base.favorite };
}
