// Builds the mall's display records from the service's product, category and cart records.
import { cleanStoreName, cleanText, parseNumber } from '../core/text';
import { asList, asRecord, firstPresent, idText, uniqueImages } from '../core/serviceRecord';

export interface MallCategory {
  id: string;
  name: string;
}

export interface MallProduct {
  id: string;
  commonId: string;
  title: string;
  image: string;
  images: string[];
  price: number;
  marketPrice: number;
  shippingFee: number;
  stock: number;
  sold: number;
  storeId: string;
  storeName: string;
  description: string;
  reviewCount: number;
}

export interface CartLine {
  id: string;
  productId: string;
  title: string;
  image: string;
  price: number;
  quantity: number;
  storeName: string;
}

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

/** "中文|한국어": the Korean part under "ko" when present, else the Chinese part. */
export function localisedPair(value: unknown, locale: string): string {
  const parts = text(value).split('|');
  if (parts.length < 2) return parts[0] ?? '';
  if (locale === 'ko') return parts[1] || parts[0];
  return parts[0];
}

export function buildMallCategories(source: unknown, locale: string): MallCategory[] {
  return asList(asRecord(source).category_list)
    .map((entry) => {
      const record = asRecord(entry);
      return {
        id: idText(firstPresent(record, 'gc_id', 'id')),
        name: localisedPair(firstPresent(record, 'name', 'gc_name'), locale),
      };
    })
    .filter((category) => category.id !== '' && category.name !== '');
}

export function buildMallProduct(source: unknown, locale: string): MallProduct {
  const record = asRecord(source);
  return {
    id: idText(record.items_id),
    commonId: idText(record.items_commonid),
    title: cleanText(localisedPair(record.items_name, locale), locale),
    image: text(firstPresent(record, 'items_image_url', 'items_thumb')).trim(),
    images: [],
    price: parseNumber(firstPresent(record, 'items_price_raw', 'items_price', 'promotion_price')),
    marketPrice: parseNumber(firstPresent(record, 'items_marketprice_raw', 'items_marketprice')),
    shippingFee: parseNumber(record.items_freight),
    stock: parseNumber(record.items_storage),
    sold: parseNumber(firstPresent(record, 'items_salenum', 'sale_count')),
    storeId: idText(record.store_id),
    storeName: cleanStoreName(record.store_name, locale),
    description: locale === 'ko' ? cleanText(record.items_jingle, locale) : '',
    reviewCount: parseNumber(record.evaluation_count),
  };
}

function imageEntries(value: unknown): string[] {
  if (typeof value === 'string') return value.split(',').map((url) => url.trim());
  return asList(value).map((url) => text(url).trim());
}

/** The detail reply: the product record, its store and its images. */
export function buildMallDetail(source: unknown, locale: string): MallProduct {
  const data = asRecord(source);
  const info = asRecord(data.items_info);
  const store =
    data.store_info === undefined || data.store_info === null ? {} : asRecord(data.store_info);
  const base = buildMallProduct(
    { ...info, store_id: store.store_id, store_name: store.store_name },
    locale,
  );
  const images = uniqueImages([base.image, ...imageEntries(data.items_image)]);
  const body =
    locale === 'ko'
      ? firstPresent(info, 'items_jingle', 'mobile_body', 'items_body')
      : firstPresent(info, 'mobile_body', 'items_body');
  return {
    ...base,
    images,
    image: images[0] ?? base.image,
    description: cleanText(body, locale),
  };
}

function buildCartLine(source: unknown, storeName: string): CartLine {
  const record = asRecord(source);
  const quantity = firstPresent(record, 'items_num', 'quantity');
  return {
    id: idText(record.cart_id),
    productId: idText(record.items_id),
    title: '',
    image: text(firstPresent(record, 'items_image_url', 'items_image')).trim(),
    price: parseNumber(record.items_price),
    quantity: quantity === undefined ? 1 : parseNumber(quantity),
    storeName,
  };
}

/** The store groups of `cart_list`, concatenated in reply order. */
export function buildCartLines(source: unknown, locale: string): CartLine[] {
  return asList(asRecord(source).cart_list).flatMap((group) => {
    const record = asRecord(group);
    const storeName = cleanStoreName(record.store_name, locale);
    return asList(record.items).map((entry) => ({
      ...buildCartLine(entry, storeName),
      title: cleanText(localisedPair(asRecord(entry).items_name, locale), locale),
    }));
  });
}

export function cartTotal(lines: readonly CartLine[]): number {
  return lines.reduce((sum, line) => sum + line.price * line.quantity, 0);
}

export function cartCount(lines: readonly CartLine[]): number {
  return lines.reduce((sum, line) => sum + line.quantity, 0);
}

/** The single line a buy-now hands to the checkout. */
export function buyNowLine(product: MallProduct, quantity: number): CartLine {
  return {
    id: product.id,
    productId: product.id,
    title: product.title,
    image: product.image,
    price: product.price,
    quantity,
    storeName: product.storeName,
  };
}
