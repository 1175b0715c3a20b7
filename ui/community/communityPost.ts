// Builds the community feed's display records from the service's post and comment records.
import {
  cleanName,
  cleanText,
  cleanWritten,
  maskPhone,
  relativeTime,
  toNumber,
} from '../core/text';
import { asList, asRecord, firstPresent, idText, type ServiceRecord } from '../core/serviceRecord';

export interface CommunityCategory {
  id: string;
  name: string;
}

export interface CommunityPost {
  id: string;
  title: string;
  description: string;
  body: string;
  cover: string;
  images: string[];
  place: string;
  author: string;
  avatar: string;
  classId: string;
  className: string;
  sourceType: string;
  identity: string;
  /** Seconds since the epoch, 0 when unknown. */
  publishedAt: number;
  timeAgo: string;
  views: number;
  likes: number;
  comments: number;
  liked: boolean;
}

export interface CommunityComment {
  id: string;
  author: string;
  avatar: string;
  content: string;
  displayTime: string;
}

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

function unique(list: string[]): string[] {
  return [...new Set(list.filter((entry) => entry !== ''))];
}

function imageEntry(entry: unknown): string {
  if (typeof entry === 'string') return entry;
  if (entry !== null && typeof entry === 'object' && !Array.isArray(entry)) {
    return text(firstPresent(entry as ServiceRecord, 'url', 'image_url', 'file_url', 'path'));
  }
  return '';
}

/** The image list of a post: a list, a single value or absent; strings or objects. */
export function postImageList(record: ServiceRecord): string[] {
  const value = firstPresent(record, 'images', 'image_list', 'article_images');
  if (value === undefined) return [];
  const entries = Array.isArray(value) ? value : [value];
  return unique(entries.map(imageEntry));
}

function masked(record: ServiceRecord, ...names: string[]): string {
  return cleanWritten(maskPhone(firstPresent(record, ...names)));
}

export function buildCommunityPost(
  source: unknown,
  locale: string,
  nowMs = Date.now(),
): CommunityPost {
  const record = asRecord(source);
  const list = postImageList(record);
  const cover = text(firstPresent(record, 'cover', 'article_image')) || list[0] || '';
  const publishedAt = toNumber(
    firstPresent(record, 'sort_time', 'created_at', 'article_publish_time'),
  );
  return {
    id: idText(firstPresent(record, 'id', 'article_id')),
    title: masked(record, 'title', 'article_title'),
    description: masked(record, 'desc', 'article_abstract', 'content'),
    body: masked(record, 'body', 'content', 'article_content', 'desc'),
    cover,
    images: unique([cover, ...list]),
    place: cleanText(firstPresent(record, 'place', 'location', 'area_info'), locale),
    author: cleanName(
      maskPhone(firstPresent(record, 'author_name', 'member_name', 'nickname')),
      locale,
    ),
    avatar: text(firstPresent(record, 'avatar', 'member_avatar')),
    classId: idText(record.class_id),
    className: cleanText(record.class_name, locale),
    sourceType: text(firstPresent(record, 'source_type')) || 'life',
    identity: text(firstPresent(record, 'identity')) || 'local_life',
    publishedAt,
    timeAgo: publishedAt ? relativeTime(publishedAt, locale, nowMs) : '',
    views: toNumber(firstPresent(record, 'page_view', 'article_click')),
    likes: toNumber(firstPresent(record, 'like_count', 'article_like_count')),
    comments: toNumber(firstPresent(record, 'comment_count', 'article_comment_count')),
    liked: toNumber(firstPresent(record, 'liked', 'viewer_liked')) > 0,
  };
}

export function buildCommunityComment(source: unknown, locale: string): CommunityComment {
  const record = asRecord(source);
  return {
    id: idText(firstPresent(record, 'comment_id', 'reply_id', 'id')),
    author: cleanName(
      maskPhone(firstPresent(record, 'nickname', 'member_truename', 'member_name')),
      locale,
    ),
    avatar: text(firstPresent(record, 'avatar', 'member_avatar')),
    content: masked(record, 'content', 'comment_content', 'reply_content'),
    displayTime: cleanText(firstPresent(record, 'display_time', 'created_at_text'), locale),
  };
}

export function buildCommunityCategories(source: unknown, locale: string): CommunityCategory[] {
  return asList(source)
    .map((entry) => {
      const record = asRecord(entry);
      return { id: idText(record.class_id), name: cleanText(record.class_name, locale) };
    })
    .filter((category) => category.id !== '' && category.name !== '');
}

/** The comment records of a comment_list reply, whose data may wrap another data object. */
export function buildCommentList(source: unknown, locale: string): CommunityComment[] {
  const outer = asRecord(source);
  const inner = asRecord(outer.data);
  const data =
    outer.data !== null && typeof outer.data === 'object' && !Array.isArray(outer.data)
      ? inner
      : outer;
  const records = asList(firstPresent(data, 'comment_list', 'comments', 'list'));
  return records
    .map((entry) => buildCommunityComment(entry, locale))
    .filter((comment) => comment.content !== '');
}

/** The first character of the author, else of the Chinese product name. */
export function avatarInitial(author: string, productNameZh: string): string {
  return Array.from(author || productNameZh)[0] ?? '';
}
