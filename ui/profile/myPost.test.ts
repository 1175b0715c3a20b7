import { describe, expect, it } from 'vitest';
import {
  buildCommunityPost,
  buildMyPosts,
  buildUsedPost,
  bumpWait,
  postKey,
  type MyPost,
} from './myPost';

const item = { items_id: 1234, items_commonid: 501234, items_name: '自行车', items_price: '350' };

describe('buildUsedPost', () => {
  it.each<[string, Record<string, unknown>, string, Partial<MyPost>]>([
    [
      'ids, kinds, price and defaults',
      item,
      'zh-Hans',
      {
        id: '1234',
        commonId: '501234',
        kind: 'used',
        sourceKind: 'used',
        title: '自行车',
        price: 350,
        statusCode: 'available',
        status: '出售中',
        classId: '',
        sortTime: 0,
        nextBumpTime: 0,
        canBump: true,
        canEdit: true,
        canDelete: true,
      },
    ],
    [
      'id falls back to the common id',
      { items_commonid: 9, title: 'a' },
      'zh-Hans',
      { id: '9', commonId: '9' },
    ],
    ['title before items_name', { ...item, title: '标题' }, 'zh-Hans', { title: '标题' }],
    [
      'trade_status when personal_trade_status is absent',
      { ...item, trade_status: 'reserved' },
      'ko',
      { statusCode: 'reserved', status: '예약 중', canBump: false },
    ],
    [
      'an unknown code keeps its code and reads as available',
      { ...item, personal_trade_status: 'archived' },
      'zh-Hans',
      { statusCode: 'archived', status: '出售中', canBump: false },
    ],
    [
      'paused has no bump',
      { ...item, personal_trade_status: 'paused' },
      'zh-Hans',
      { canBump: false, status: '已暂停' },
    ],
    [
      'completed has no bump',
      { ...item, personal_trade_status: 'completed' },
      'ko',
      { canBump: false, status: '거래 완료' },
    ],
    [
      'the wait starts at the last bump',
      { ...item, sort_time: 0, personal_bump_time: 1000, items_addtime: 5 },
      'zh-Hans',
      { sortTime: 1000, nextBumpTime: 1000 + 14400 },
    ],
    [
      'the place and its region text',
      { ...item, personal_region_text: '延吉 河南区', category_name: '自行车' },
      'zh-Hans',
      { subtitle: '延吉 河南区', regionText: '延吉 河南区' },
    ],
    [
      'the category when no place',
      { ...item, category_name: '运动' },
      'zh-Hans',
      { subtitle: '运动', regionText: '' },
    ],
    [
      'a date text wins',
      { ...item, add_time_text: '昨天', items_addtime: 1709640000 },
      'zh-Hans',
      { date: '昨天' },
    ],
    [
      'body without markup',
      { ...item, items_body: '<p>九成新</p>' },
      'zh-Hans',
      { body: '九成新' },
    ],
    [
      'image falls back to the thumb',
      { ...item, items_thumb: 'https://x/t.png' },
      'zh-Hans',
      { image: 'https://x/t.png' },
    ],
  ])('%s', (_name, record, locale, expected) => {
    expect(buildUsedPost(record, locale)).toMatchObject(expected);
  });

  it('formats items_addtime when no date text is sent', () => {
    expect(buildUsedPost({ ...item, items_addtime: 1709640000 }, 'zh-Hans').date).toMatch(
      /^2024\/03\/0[56]$/,
    );
  });
});

describe('buildCommunityPost', () => {
  it.each<[string, Record<string, unknown>, string, Partial<MyPost>]>([
    [
      'a topic',
      {
        theme_id: 7001,
        title: '冷面',
        place: '延吉 河南区',
        class_id: 2,
        sort_time: 100,
        next_bump_time: 14500,
      },
      'zh-Hans',
      {
        id: '7001',
        kind: 'community',
        sourceKind: 'community',
        statusCode: 'published',
        status: '已发布',
        classId: '2',
        price: 0,
        commonId: '',
        regionText: '延吉 河南区',
        subtitle: '延吉 河南区',
        sortTime: 100,
        nextBumpTime: 14500,
        canBump: true,
        canEdit: true,
        canDelete: true,
      },
    ],
    [
      'an article by its id field',
      { article_id: 5, title: 'a' },
      'zh-Hans',
      { sourceKind: 'life', id: '5', canBump: false },
    ],
    [
      'an article by identity',
      { id: 5, title: 'a', identity: 'local_life' },
      'zh-Hans',
      { sourceKind: 'life' },
    ],
    [
      'an article by source type',
      { id: 5, title: 'a', source_type: 'life' },
      'ko',
      { sourceKind: 'life', status: '게시 중' },
    ],
    [
      'can_bump 1 lets an article bump',
      { article_id: 5, title: 'a', can_bump: '1' },
      'zh-Hans',
      { canBump: true },
    ],
    [
      'can_bump 0 stops a topic',
      { theme_id: 5, title: 'a', can_bump: 0 },
      'zh-Hans',
      { canBump: false },
    ],
    [
      'edit and delete switched off',
      { theme_id: 5, title: 'a', can_edit: 0, can_delete: '0' },
      'zh-Hans',
      { canEdit: false, canDelete: false },
    ],
    [
      'article class and time',
      { article_id: 5, title: 'a', article_class_id: 3, article_publish_time: 50 },
      'zh-Hans',
      { classId: '3', sortTime: 50 },
    ],
    [
      'body from content',
      { theme_id: 5, title: 'a', content: '正文' },
      'zh-Hans',
      { body: '正文' },
    ],
    [
      'image from cover_url',
      { theme_id: 5, title: 'a', cover_url: 'https://x/c.png' },
      'zh-Hans',
      { image: 'https://x/c.png' },
    ],
    [
      'date text',
      { theme_id: 5, title: 'a', created_at_text: '3天前' },
      'zh-Hans',
      { date: '3天前' },
    ],
  ])('%s', (_name, record, locale, expected) => {
    expect(buildCommunityPost(record, locale)).toMatchObject(expected);
  });
});

describe('buildMyPosts', () => {
  it('lists items, then topics, then articles, dropping entries without id or title', () => {
    const posts = buildMyPosts(
      [item, { items_id: 2, items_name: '자전거' }, { items_name: 'no id' }],
      [
        { theme_id: 7, title: '话题' },
        { theme_id: 8, title: '' },
      ],
      [{ article_id: 9, title: '文章' }],
      'zh-Hans',
    );
    // The member's own Korean title is kept under Chinese too.
    expect(posts.map(postKey)).toEqual(['used-1234', 'used-2', 'community-7', 'life-9']);
  });

  it.each(['ko', 'zh-Hans'])('keeps a Korean title under %s', (locale) => {
    const posts = buildMyPosts([{ items_id: 2, items_name: '자전거' }], [], [], locale);
    expect(posts.map((post) => post.title)).toEqual(['자전거']);
  });
});

describe('bumpWait', () => {
  const now = 1_000_000;
  it.each<[string, number, ReturnType<typeof bumpWait>]>([
    [
      'bumped 10 minutes ago',
      now - 600 + 14400,
      { key: 'posts.hoursMinutes', params: { hours: 3, minutes: 50 } },
    ],
    ['30 seconds left', now + 30, { key: 'posts.minutes', params: { count: 1 } }],
    ['exactly 120 minutes', now + 7200, { key: 'posts.hours', params: { count: 2 } }],
    ['59 minutes and a second', now + 59 * 60 + 1, { key: 'posts.hours', params: { count: 1 } }],
    ['no wait at the moment itself', now, { key: '', params: {} }],
    ['no wait when the time is 0', 0, { key: '', params: {} }],
  ])('%s', (_name, next, expected) => {
    expect(bumpWait(next, now)).toEqual(expected);
  });
});
