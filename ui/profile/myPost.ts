// The member's publications as one list: items, community topics and local-life articles.
import { cleanWritten, parseNumber } from '../core/text';
import { cleanLocalText, firstOf, formatDay, idText, type ServiceRecord } from './memberRecords';
import { isTradeStatus, profileLabel, tradeStatusLabel } from './profileLabels';

export type PostKind = 'used' | 'community';
export type PostSourceKind = 'used' | 'community' | 'life';

export interface MyPost {
  id: string;
  commonId: string;
  kind: PostKind;
  sourceKind: PostSourceKind;
  title: string;
  subtitle: string;
  body: string;
  image: string;
  price: number;
  regionText: string;
  status: string;
  statusCode: string;
  date: string;
  classId: string;
  sortTime: number;
  nextBumpTime: number;
  canBump: boolean;
  canEdit: boolean;
  canDelete: boolean;
}

/** Items wait four hours between bumps. */
export const ITEM_BUMP_WAIT_SECONDS = 4 * 3600;

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value).trim();
}

export function postKey(post: Pick<MyPost, 'sourceKind' | 'id'>): string {
  return `${post.sourceKind}-${post.id}`;
}

export function buildUsedPost(record: ServiceRecord, locale: string): MyPost {
  const statusCode = text(firstOf(record, 'personal_trade_status', 'trade_status')) || 'available';
  const sortTime = parseNumber(firstOf(record, 'sort_time', 'personal_bump_time', 'items_addtime'));
  const dateText = firstOf(record, 'add_time_text', 'items_addtime_text');
  return {
    id: idText(firstOf(record, 'items_id', 'id', 'items_commonid')),
    commonId: idText(firstOf(record, 'items_commonid', 'common_id')),
    kind: 'used',
    sourceKind: 'used',
    title: cleanWritten(firstOf(record, 'title', 'items_name', 'name')),
    subtitle: cleanLocalText(
      firstOf(record, 'personal_region_text', 'region_text', 'category_name'),
      locale,
    ),
    body: cleanWritten(firstOf(record, 'items_body', 'body')),
    image: text(firstOf(record, 'items_image_url', 'items_thumb', 'cover')),
    price: parseNumber(firstOf(record, 'items_price', 'price')),
    regionText: cleanLocalText(firstOf(record, 'personal_region_text', 'region_text'), locale),
    status: tradeStatusLabel(statusCode, locale),
    statusCode,
    date: dateText !== undefined ? text(dateText) : formatDay(record.items_addtime, locale),
    classId: '',
    sortTime,
    nextBumpTime: sortTime ? sortTime + ITEM_BUMP_WAIT_SECONDS : 0,
    canBump: statusCode === 'available',
    canEdit: true,
    canDelete: true,
  };
}

function flag(record: ServiceRecord, name: string, absent: boolean): boolean {
  const value = record[name];
  return value === undefined ? absent : parseNumber(value) === 1;
}

export function buildCommunityPost(record: ServiceRecord, locale: string): MyPost {
  const sourceKind: PostSourceKind =
    record.identity === 'local_life' || record.source_type === 'life' || 'article_id' in record
      ? 'life'
      : 'community';
  const sortTime = parseNumber(firstOf(record, 'sort_time', 'article_publish_time', 'created_at'));
  const dateText = firstOf(record, 'updated_at_text', 'created_at_text');
  return {
    id: idText(firstOf(record, 'theme_id', 'article_id', 'post_id', 'id')),
    commonId: '',
    kind: 'community',
    sourceKind,
    title: cleanWritten(firstOf(record, 'title', 'theme_name', 'name')),
    subtitle: cleanLocalText(
      firstOf(record, 'place', 'location', 'category_name', 'cafe_name'),
      locale,
    ),
    body: cleanWritten(firstOf(record, 'body', 'content', 'desc', 'description')),
    image: text(firstOf(record, 'cover', 'cover_url', 'image', 'thumb')),
    price: 0,
    regionText: cleanLocalText(
      firstOf(record, 'place', 'location', 'location_text', 'cafe_name'),
      locale,
    ),
    status: profileLabel('published', locale),
    statusCode: 'published',
    date: dateText !== undefined ? text(dateText) : formatDay(sortTime, locale),
    classId: idText(firstOf(record, 'class_id', 'article_class_id')),
    sortTime,
    nextBumpTime: parseNumber(record.next_bump_time),
    canBump: flag(record, 'can_bump', sourceKind === 'community'),
    canEdit: flag(record, 'can_edit', true),
    canDelete: flag(record, 'can_delete', true),
  };
}

function usable(post: MyPost): boolean {
  return post.id !== '' && post.title !== '';
}

/** Items, then topics, then articles, each in the service's order; entries without id or title dropped. */
export function buildMyPosts(
  items: readonly ServiceRecord[],
  topics: readonly ServiceRecord[],
  articles: readonly ServiceRecord[],
  locale: string,
): MyPost[] {
  return [
    ...items.map((record) => buildUsedPost(record, locale)),
    ...[...topics, ...articles].map((record) => buildCommunityPost(record, locale)),
  ].filter(usable);
}

export interface BumpWait {
  key: '' | 'posts.minutes' | 'posts.hours' | 'posts.hoursMinutes';
  params: Record<string, number>;
}

/** The wait before the next bump, as a catalogue key and its parameters; no key when none applies. */
export function bumpWait(nextBumpTime: number, nowSeconds: number): BumpWait {
  const remaining = nextBumpTime - nowSeconds;
  if (remaining <= 0) return { key: '', params: {} };
  const minutes = Math.max(1, Math.ceil(remaining / 60));
  if (minutes < 60) return { key: 'posts.minutes', params: { count: minutes } };
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest
    ? { key: 'posts.hoursMinutes', params: { hours, minutes: rest } }
    : { key: 'posts.hours', params: { count: hours } };
}

export { isTradeStatus };
