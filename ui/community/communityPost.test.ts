import { describe, expect, it } from 'vitest';
import {
  avatarInitial,
  buildCommentList,
  buildCommunityCategories,
  buildCommunityComment,
  buildCommunityPost,
  type CommunityComment,
  type CommunityPost,
} from './communityPost';

const NOW = Date.UTC(2026, 11, 15, 12, 0, 0);

describe('buildCommunityPost', () => {
  it.each<{
    name: string;
    record: Record<string, unknown>;
    locale?: string;
    expect: Partial<CommunityPost>;
  }>([
    {
      name: 'list fields and their defaults',
      record: { article_id: 31, title: '冷面', desc: '好吃', class_id: 23, class_name: '美食' },
      expect: {
        id: '31',
        title: '冷面',
        description: '好吃',
        body: '好吃',
        classId: '23',
        className: '美食',
        sourceType: 'life',
        identity: 'local_life',
        publishedAt: 0,
        timeAgo: '',
        cover: '',
        images: [],
        liked: false,
      },
    },
    {
      name: 'detail fields by their second names',
      record: {
        id: 0,
        article_id: 5,
        article_title: '<b>标题</b>',
        article_abstract: '摘要',
        article_content: '<p>正文&nbsp;全文</p>',
        location: '河南区',
        member_name: '老朴',
        member_avatar: 'https://x/a.svg',
        article_publish_time: NOW / 1000 - 7200,
        article_click: '12',
        article_like_count: 3,
        article_comment_count: '4',
        viewer_liked: 1,
      },
      expect: {
        id: '5',
        title: '标题',
        description: '摘要',
        body: '正文 全文',
        place: '河南区',
        author: '老朴',
        avatar: 'https://x/a.svg',
        views: 12,
        likes: 3,
        comments: 4,
        liked: true,
        timeAgo: '2小时前',
      },
    },
    {
      name: 'cover first, then the images, strings and objects, without repeats',
      record: {
        id: 1,
        cover: 'https://x/c.png',
        images: ['https://x/c.png', { url: 'https://x/1.png' }, { image_url: 'https://x/2.png' }],
      },
      expect: {
        cover: 'https://x/c.png',
        images: ['https://x/c.png', 'https://x/1.png', 'https://x/2.png'],
      },
    },
    {
      name: 'a single image object and no cover',
      record: { id: 1, image_list: { file_url: 'https://x/f.png' } },
      expect: { cover: 'https://x/f.png', images: ['https://x/f.png'] },
    },
    {
      name: 'article images by path; entries of no use are dropped',
      record: { id: 1, article_images: [{ path: 'https://x/p.png' }, 7, null, '', { other: 1 }] },
      expect: { images: ['https://x/p.png'] },
    },
    {
      name: 'phone numbers are masked in title, body and author',
      record: {
        id: 1,
        title: '电话13904331201',
        content: '联系 13904331201 或 139043312011',
        author_name: '15904437765',
      },
      expect: {
        title: '电话139****1201',
        description: '联系 139****1201 或 139043312011',
        body: '联系 139****1201 或 139043312011',
        author: '159****7765',
      },
    },
    {
      name: 'under zh-Hans the member’s words stay whole, the place loses its translation, shop names read as no name',
      record: {
        id: 1,
        title: '春天的帽儿山 · 모아산의 봄',
        body: '钥匙还在吗 열쇠',
        place: '延吉 · 연길',
        author_name: '的小店',
      },
      expect: {
        title: '春天的帽儿山 · 모아산의 봄',
        body: '钥匙还在吗 열쇠',
        place: '延吉',
        author: '',
      },
    },
    {
      name: 'Korean is kept whole under ko',
      record: { id: 1, title: '春天的帽儿山 · 모아산의 봄', author_name: '的小店' },
      locale: 'ko',
      expect: { title: '春天的帽儿山 · 모아산의 봄', author: '的小店' },
    },
    {
      name: 'a liked text 0 is not liked; a missing id stays empty',
      record: { liked: '0' },
      expect: { id: '', liked: false },
    },
  ])('$name', ({ record, locale, expect: expected }) => {
    expect(buildCommunityPost(record, locale ?? 'zh-Hans', NOW)).toMatchObject(expected);
  });
});

describe('comments', () => {
  it.each<{ name: string; record: Record<string, unknown>; expect: Partial<CommunityComment> }>([
    {
      name: 'first names',
      record: { comment_id: 9, nickname: '美兰', avatar: 'a', content: '好', display_time: '刚刚' },
      expect: { id: '9', author: '美兰', avatar: 'a', content: '好', displayTime: '刚刚' },
    },
    {
      name: 'second and third names, masked',
      record: {
        reply_id: 4,
        member_truename: '13800000001',
        member_avatar: 'b',
        comment_content: '打 13504332218',
        created_at_text: '12-01 10:00',
      },
      expect: { id: '4', author: '138****0001', avatar: 'b', content: '打 135****2218' },
    },
    {
      name: 'reply content and the plain id',
      record: { id: 2, member_name: '商店', reply_content: '<p>在吗</p>' },
      expect: { id: '2', author: '', content: '在吗' },
    },
    {
      name: 'a Korean author and a Korean comment stay under Chinese',
      record: { id: 3, nickname: '김서연', content: '사진 좋네요' },
      expect: { id: '3', author: '김서연', content: '사진 좋네요' },
    },
    {
      name: 'a comment and a name ending in Korean stay whole under Chinese',
      record: { id: 5, nickname: '서연맘 Seoyeon', content: '钥匙还在吗 열쇠' },
      expect: { id: '5', author: '서연맘 Seoyeon', content: '钥匙还在吗 열쇠' },
    },
  ])('$name', ({ record, expect: expected }) => {
    expect(buildCommunityComment(record, 'zh-Hans')).toMatchObject(expected);
  });

  it.each([
    ['a nested data object', { data: { comment_list: [{ id: 1, content: 'a' }] } }, ['a']],
    ['comments', { comments: [{ id: 1, content: 'b' }] }, ['b']],
    [
      'list, empty contents dropped',
      {
        list: [
          { id: 1, content: ' ' },
          { id: 2, content: 'c' },
        ],
      },
      ['c'],
    ],
    ['nothing', { data: {} }, []],
  ])('reads %s', (_name, reply, contents) => {
    expect(buildCommentList(reply, 'zh-Hans').map((c) => c.content)).toEqual(contents);
  });
});

describe('categories and avatars', () => {
  it('drops categories without id or name and keeps the order', () => {
    const list = [
      { class_id: 22, class_name: '邻里生活' },
      { class_id: '', class_name: 'x' },
      { class_id: 23, class_name: '' },
      { class_id: 21, class_name: '<i>本地资讯</i>' },
    ];
    expect(buildCommunityCategories(list, 'zh-Hans')).toEqual([
      { id: '22', name: '邻里生活' },
      { id: '21', name: '本地资讯' },
    ]);
    expect(buildCommunityCategories(undefined, 'zh-Hans')).toEqual([]);
  });

  it.each([
    ['美兰', '美'],
    ['', '沃'],
    ['😀x', '😀'],
  ])('the initial of "%s" is %s', (author, initial) => {
    expect(avatarInitial(author, '沃岚')).toBe(initial);
  });
});
