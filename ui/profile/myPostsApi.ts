// The member's own publications: list and management, routed by the module that owns each entry.
import { apiGet, apiPostForm, apiPostJson } from '../core/api';
import { asObject, recordList, type ServiceRecord } from './memberRecords';
import { buildMyPosts, type MyPost } from './myPost';
import { locationFields, type PostEditForm } from './postEditForm';
import type { TradeStatus } from './profileLabels';

async function listOf(module: string, action: string, query: Record<string, unknown>) {
  return recordList(asObject(await apiGet(module, action, query)).items_list);
}

export async function loadMyPosts(locale: string): Promise<MyPost[]> {
  const read = { locale, lang: locale };
  const [items, topics, articles] = await Promise.all([
    listOf('member_personal_store', 'used_list', read),
    listOf('member_community_hub', 'my_posts', { ...read, limit: 100 }),
    // Local-life articles are optional: without them the list still shows.
    listOf('member_neighborhood_hub', 'my_life_posts', { ...read, limit: 100 }).catch(
      (): ServiceRecord[] => [],
    ),
  ]);
  return buildMyPosts(items, topics, articles, locale);
}

function itemIds(post: MyPost) {
  return { items_commonid: post.commonId, items_id: post.id };
}

export async function updateTradeStatus(post: MyPost, status: TradeStatus): Promise<void> {
  await apiPostForm('member_personal_store', 'update_trade_status', {
    ...itemIds(post),
    trade_status: status,
  });
}

export async function bumpPost(post: MyPost): Promise<void> {
  if (post.sourceKind === 'used')
    await apiPostForm('member_personal_store', 'bump_items', itemIds(post));
  else if (post.sourceKind === 'community')
    await apiPostJson('member_community_hub', 'bump_post', { theme_id: post.id });
  else await apiPostJson('member_neighborhood_hub', 'bump_life', { article_id: post.id });
}

export async function savePost(post: MyPost, form: PostEditForm): Promise<void> {
  const text = { title: form.title, body: form.body, ...locationFields(form) };
  if (post.sourceKind === 'used') {
    await apiPostJson('member_personal_store', 'edit_items_basic', {
      ...itemIds(post),
      ...text,
      price: form.price,
    });
  } else if (post.sourceKind === 'community') {
    await apiPostJson('member_community_hub', 'edit_post', { theme_id: post.id, ...text });
  } else {
    await apiPostJson('member_neighborhood_hub', 'update_life', {
      article_id: post.id,
      class_id: Number(post.classId),
      ...text,
    });
  }
}

export async function deletePost(post: MyPost): Promise<void> {
  if (post.sourceKind === 'used')
    await apiPostJson('member_personal_store', 'delete_items', itemIds(post));
  else if (post.sourceKind === 'community')
    await apiPostJson('member_community_hub', 'delete_post', { theme_id: post.id });
  else await apiPostJson('member_neighborhood_hub', 'delete_life', { article_id: post.id });
}
