import { describe, expect, it } from 'vitest';
import { buildFavoritesPage, mergeFavorites } from './favoriteEntry';

describe('favourite entries', () => {
  it.each([
    [
      'used item',
      {
        items_id: 1001,
        favorite_scope: 'used',
        items_name: '自行车',
        personal_region_text: '延吉 河南区',
        items_image_url: 'u.png',
        items_price: '120',
        fav_time_text: 'd1',
      },
      {
        id: 'product-1001',
        targetId: '1001',
        targetType: 'used',
        kind: 'product',
        title: '自行车',
        subtitle: '延吉 河南区',
        image: 'u.png',
        price: 120,
        date: 'd1',
      },
    ],
    [
      'mall product',
      {
        fav_id: 5003,
        favorite_scope: 'product',
        items_name: '大米',
        store_name: '延边特产店',
        gc_name: '粮油',
        items_image: 'p.png',
        items_price_raw: 1299.5,
        items_price: '1,299.50',
      },
      {
        id: 'product-5003',
        targetId: '5003',
        targetType: 'product',
        kind: 'product',
        title: '大米',
        subtitle: '延边特产店',
        image: 'p.png',
        price: 1299.5,
        date: '',
      },
    ],
    [
      'scope missing reads as product',
      { items_id: '7', gc_name: '家电' },
      {
        id: 'product-7',
        targetId: '7',
        targetType: 'product',
        kind: 'product',
        title: '',
        subtitle: '家电',
        image: '',
        price: 0,
        date: '',
      },
    ],
  ])('%s', (_name, record, expected) => {
    expect(buildFavoritesPage([record], [], 'zh-Hans')).toEqual([expected]);
  });

  // Under Chinese a member's Korean title stays; a Korean-only mall record has no Chinese title.
  it.each([
    ['a used item', [{ items_id: 1, favorite_scope: 'used', items_name: '자전거' }], [], '자전거'],
    ['a mall product', [{ items_id: 2, favorite_scope: 'product', items_name: '쌀' }], [], ''],
    [
      'a liked post',
      [],
      [{ target_type: 'life', target_id: '3', title: '냉면 맛집' }],
      '냉면 맛집',
    ],
  ])('the Korean title of %s under zh-Hans', (_name, products, liked, title) => {
    expect(buildFavoritesPage(products, liked, 'zh-Hans').map((entry) => entry.title)).toEqual([
      title,
    ]);
  });

  it.each([
    [
      'liked life post',
      {
        target_type: 'life',
        target_id: '3005',
        title: '冷面',
        place: '河南区',
        cover: 'c.png',
        favorite_time_text: 'd',
      },
      {
        id: 'community-life-3005',
        targetId: '3005',
        targetType: 'life',
        title: '冷面',
        subtitle: '河南区',
        image: 'c.png',
        date: 'd',
      },
    ],
    [
      'fallback fields',
      {
        source_type: 'topic',
        id: 9,
        name: '话题',
        member_name: '美兰',
        images: [{ url: 'i.png' }],
        updated_at_text: 'u',
      },
      {
        id: 'community-topic-9',
        targetId: '9',
        targetType: 'topic',
        title: '话题',
        subtitle: '美兰',
        image: 'i.png',
        date: 'u',
      },
    ],
    [
      'no type is post',
      { post_id: 4, title: '하남구 맛집', category_name: '美食' },
      {
        id: 'community-post-4',
        targetId: '4',
        targetType: 'post',
        title: '하남구 맛집',
        subtitle: '美食',
        image: '',
        date: '',
      },
    ],
  ])('%s', (_name, record, expected) => {
    const [entry] = buildFavoritesPage([], [record], 'zh-Hans');
    expect(entry).toEqual({ ...expected, kind: 'community', price: 0 });
  });

  it('puts products first, drops entries without a target and merges by id', () => {
    const page = buildFavoritesPage(
      [{ items_id: 1 }, { items_name: 'no id' }, 'x'],
      [{ target_id: 2 }, { title: 'no id' }],
      'zh-Hans',
    );
    expect(page.map((e) => e.id)).toEqual(['product-1', 'community-post-2']);
    const merged = mergeFavorites(
      page,
      buildFavoritesPage([{ items_id: 1 }, { items_id: 3 }], [], 'zh-Hans'),
    );
    expect(merged.map((e) => e.id)).toEqual(['product-1', 'community-post-2', 'product-3']);
  });
});
