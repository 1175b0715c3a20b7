// The community feed's service calls, all through the request layer.
import { apiGet, apiGetPage, apiPostJson } from '../core/api';
import { asList, asRecord } from '../core/serviceRecord';
import {
  buildCommentList,
  buildCommunityCategories,
  buildCommunityPost,
  type CommunityCategory,
  type CommunityComment,
  type CommunityPost,
} from './communityPost';

export const FEED_PAGE_SIZE = 30;
export const COMMENT_LIMIT = 50;

export interface FeedQuery {
  page: number;
  categoryId: string;
  keyword: string;
}

export interface FeedPage {
  posts: CommunityPost[];
  categories: CommunityCategory[];
  hasMore: boolean;
}

function contentLang(locale: string): string {
  return locale === 'ko' ? 'ko' : 'zh';
}

export async function loadCommunityFeed(locale: string, query: FeedQuery): Promise<FeedPage> {
  const reply = await apiGetPage('neighborhood_hub', 'section_feed', {
    section: 'life',
    curpage: query.page,
    limit: FEED_PAGE_SIZE,
    class_id: query.categoryId,
    keyword: query.keyword.trim(),
    content_lang: contentLang(locale),
    locale,
    lang: locale,
  });
  const data = asRecord(reply.data);
  return {
    posts: asList(data.lists)
      .map((entry) => buildCommunityPost(entry, locale))
      .filter((post) => post.id !== ''),
    categories: buildCommunityCategories(data.class_list, locale),
    hasMore: reply.hasMore,
  };
}

export async function loadPostDetail(post: CommunityPost, locale: string): Promise<CommunityPost> {
  const data = asRecord(
    await apiGet('neighborhood_hub', 'life_detail', { article_id: post.id, locale, lang: locale }),
  );
  const info = data.article_info;
  if (info === null || typeof info !== 'object' || Array.isArray(info)) return post;
  return buildCommunityPost({ ...info, id: post.id, source_type: post.sourceType }, locale);
}

export async function loadPostComments(
  post: CommunityPost,
  locale: string,
): Promise<CommunityComment[]> {
  const data = await apiGet('neighborhood_hub', 'comment_list', {
    target_type: 'life',
    target_id: post.id,
    curpage: 1,
    limit: COMMENT_LIMIT,
    content_lang: contentLang(locale),
    locale,
    lang: locale,
  });
  return buildCommentList(data, locale);
}

export async function addPostComment(post: CommunityPost, content: string): Promise<void> {
  await apiPostJson('member_neighborhood_hub', 'add_comment', {
    target_type: 'life',
    target_id: Number(post.id),
    content: content.trim(),
    parent_id: 0,
    root_id: 0,
  });
}

export async function setPostLike(post: CommunityPost, liked: boolean): Promise<void> {
  await apiPostJson('member_neighborhood_hub', 'toggle_like', {
    target_type: 'life',
    target_id: Number(post.id),
    liked: liked ? 1 : 0,
  });
}
