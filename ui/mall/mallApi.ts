// The mall's service calls, all through the request layer.
import { apiGet, apiGetPage, apiPostForm } from '../core/api';
import { asList, asRecord } from '../core/serviceRecord';
import {
  buildCartLines,
  buildMallCategories,
  buildMallDetail,
  buildMallProduct,
  type CartLine,
  type MallCategory,
  type MallProduct,
} from './mallRecords';

export const MALL_PAGE_SIZE = 24;

export interface MallQuery {
  page: number;
  keyword: string;
  categoryId: string;
}

export interface MallPage {
  products: MallProduct[];
  hasMore: boolean;
}

export async function loadMallCategories(locale: string): Promise<MallCategory[]> {
  return buildMallCategories(await apiGet('items_class', 'tree', { locale, lang: locale }), locale);
}

export async function loadMallProducts(locale: string, query: MallQuery): Promise<MallPage> {
  const reply = await apiGetPage('items', 'items_list', {
    curpage: query.page,
    limit: MALL_PAGE_SIZE,
    keyword: query.keyword.trim(),
    gc_id: query.categoryId,
    locale,
    lang: locale,
  });
  const products = asList(asRecord(reply.data).items_list)
    .map((entry) => buildMallProduct(entry, locale))
    .filter((product) => product.id !== '');
  return { products, hasMore: reply.hasMore };
}

export async function loadMallProduct(id: string, locale: string): Promise<MallProduct> {
  const data = await apiGet('items', 'items_detail', { items_id: id, locale, lang: locale });
  const product = buildMallDetail(data, locale);
  return { ...product, id: product.id || id };
}

export async function loadCart(locale: string): Promise<CartLine[]> {
  return buildCartLines(await apiGet('member_cart', 'cart_list', { locale, lang: locale }), locale);
}

export async function addToCart(productId: string, quantity: number): Promise<void> {
  await apiPostForm('member_cart', 'cart_add', { items_id: productId, quantity });
}

export async function setCartQuantity(cartId: string, quantity: number): Promise<void> {
  await apiPostForm('member_cart', 'cart_edit_quantity', { cart_id: cartId, quantity });
}

export async function removeCartLine(cartId: string): Promise<void> {
  await apiPostForm('member_cart', 'cart_del', { cart_id: cartId });
}
