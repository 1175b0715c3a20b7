import { describe, expect, it } from 'vitest';
import {
  buildCategories,
  buildDetailItem,
  buildMarketItem,
  overlayItem,
  type MarketItem,
} from './marketItem';
import { priceText, shareLink } from './marketFormat';

const base = { items_id: 7, items_name: '自行车', items_price: '350' };

describe('buildMarketItem', () => {
  it.each<{
    name: string;
    record: Record<string, unknown>;
    locale?: string;
    expect: Partial<MarketItem>;
  }>([
    {
      name: 'ids and numbers come as text and as numbers',
      record: {
        ...base,
        items_commonid: 70,
        gc_id: 3,
        member_id: 12,
        items_price: '1,200',
        favorite_count: '5',
        click_count: 'x',
      },
      expect: {
        id: '7',
        commonId: '70',
        category: '3',
        sellerId: '12',
        price: 1200,
        favorites: 5,
        views: 0,
      },
    },
    {
      name: 'missing ids are empty texts',
      record: { items_name: 'a' },
      expect: {
        id: '',
        commonId: '',
        sellerId: '',
        category: '',
        price: 0,
        publishTime: 0,
        timeAgo: '',
      },
    },
    {
      name: 'status other than reserved or sold is available',
      record: { ...base, personal_trade_status: 'archived' },
      expect: { status: 'available' },
    },
    { name: 'missing status is available', record: base, expect: { status: 'available' } },
    {
      name: 'reserved stays',
      record: { ...base, personal_trade_status: 'reserved' },
      expect: { status: 'reserved' },
    },
    {
      name: 'sold stays',
      record: { ...base, personal_trade_status: 'sold' },
      expect: { status: 'sold' },
    },
    {
      name: 'items_image_url wins and ends the image list',
      record: {
        ...base,
        items_image_url: ' https://x/a.jpg ',
        items_thumb: 'https://x/t.jpg',
        image_list: ['https://x/b.jpg', 'https://x/a.jpg'],
      },
      expect: { image: 'https://x/a.jpg', images: ['https://x/b.jpg', 'https://x/a.jpg'] },
    },
    {
      name: 'thumb when there is no image url',
      record: { ...base, items_image_url: '', items_thumb: 'https://x/t.jpg' },
      expect: { image: 'https://x/t.jpg', images: ['https://x/t.jpg'] },
    },
    {
      name: 'first image entry object: largest size present (_mid before simg)',
      record: {
        ...base,
        image_list: [
          { _mid: 'https://x/mid.jpg', simg: 'https://x/s.jpg' },
          42,
          { levelB: 'https://x/b.jpg' },
        ],
      },
      expect: { image: 'https://x/mid.jpg', images: ['https://x/mid.jpg', 'https://x/b.jpg'] },
    },
    { name: 'no images at all', record: base, expect: { image: '', images: [] } },
    {
      name: 'nickname with a phone number is masked',
      record: { ...base, nickname: '卖家13812345678', member_truename: '张三' },
      expect: { seller: '卖家138****5678' },
    },
    {
      name: 'seller falls back through truename, store name and member name',
      record: { ...base, nickname: '', member_truename: null, store_name: '', member_name: 'lee' },
      expect: { seller: 'lee' },
    },
    {
      name: 'a bare shop word comes out empty in Chinese',
      record: { ...base, store_name: '的小店' },
      expect: { seller: '' },
    },
    {
      name: 'under zh-Hans the region loses its translation, the seller’s own words stay whole',
      record: {
        ...base,
        items_name: '<b>冰箱</b> · 냉장고',
        personal_region_text: '延吉 / 연길',
        items_jingle: '',
        items_body: '<p>九成新&nbsp;冰箱</p>',
      },
      expect: { title: '冰箱 · 냉장고', location: '延吉', description: '九成新 冰箱' },
    },
    {
      name: 'Korean texts are kept under ko',
      record: { ...base, items_name: '冰箱 · 냉장고', items_jingle: '새 상품' },
      locale: 'ko',
      expect: { title: '冰箱 · 냉장고', description: '새 상품' },
    },
    {
      name: 'sort_time before items_addtime, zero falls through',
      record: { ...base, sort_time: 0, items_addtime: '1700000000' },
      expect: { publishTime: 1700000000 },
    },
  ])('$name', ({ record, locale, expect: expected }) => {
    const item = buildMarketItem(record, locale ?? 'zh-Hans');
    expect(item).toMatchObject(expected);
    expect(item.favorite).toBeUndefined();
  });

  it('computes the relative time once from the publish time', () => {
    const item = buildMarketItem(
      { ...base, sort_time: Math.round(Date.now() / 1000) - 2 * 86400 },
      'zh-Hans',
    );
    expect(item.timeAgo).toBe('前天');
  });
});

describe('buildDetailItem', () => {
  it('takes images, seller and counts from the detail reply', () => {
    const item = buildDetailItem(
      {
        items_info: {
          ...base,
          member_id: 99,
          items_click: '1,024',
          click_count: 3,
          items_image_url: 'https://x/main.jpg',
        },
        image_list: [{ bimg: 'https://x/1.jpg' }, 'https://x/main.jpg'],
        store_info: { nickname: '13900001111', member_id: 5 },
        favorite_count: 8,
      },
      '7',
      'zh-Hans',
    );
    expect(item).toMatchObject({
      id: '7',
      image: 'https://x/1.jpg',
      images: ['https://x/1.jpg', 'https://x/main.jpg'],
      seller: '139****1111',
      sellerId: '5',
      favorites: 8,
      views: 1024,
    });
  });

  it('has no seller without store_info, and keeps the asked id', () => {
    const item = buildDetailItem(
      { items_info: { items_name: 'x', member_id: 4 } },
      '11',
      'zh-Hans',
    );
    expect(item).toMatchObject({ id: '11', seller: '', sellerId: '', images: [], image: '' });
  });
});

describe('market helpers', () => {
  it('keeps categories with both id and name in the locale', () => {
    const data = {
      category_list: [
        { gc_id: 1, gc_name: '数码' },
        { gc_id: 2, gc_name: '생활' },
        { gc_name: '无' },
      ],
    };
    expect(buildCategories(data, 'zh-Hans')).toEqual([{ id: '1', name: '数码' }]);
    expect(buildCategories(data, 'ko')).toEqual([
      { id: '1', name: '数码' },
      { id: '2', name: '생활' },
    ]);
    expect(buildCategories({}, 'ko')).toEqual([]);
  });

  it('keeps the older favourite mark when the newer one is unknown', () => {
    const older = buildMarketItem({ ...base, items_name: 'old' }, 'zh-Hans');
    older.favorite = true;
    const newer = buildMarketItem({ ...base, items_name: 'new' }, 'zh-Hans');
    expect(overlayItem(older, newer)).toMatchObject({ title: 'new', favorite: true });
    expect(overlayItem(older, { ...newer, favorite: false }).favorite).toBe(false);
  });

  it.each([
    [350, 'zh-Hans', '¥350'],
    [350, 'ko', 'CN¥350'],
    [1234.5, 'zh-Hans', '¥1,235'],
    [-2.5, 'zh-Hans', '-¥3'],
  ])('price %d under %s reads %s', (price, locale, text) => {
    expect(priceText(price, locale)).toBe(text);
  });

  it('builds the share link from the service origin', () => {
    expect(shareLink('https://svc.example:8443/v1', '123')).toBe(
      'https://svc.example:8443/shop/index.php?_Action=items&_Method=detail&items_id=123',
    );
  });
});
