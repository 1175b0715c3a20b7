import { describe, expect, it } from 'vitest';
import {
  buildCartLines,
  buildMallCategories,
  buildMallDetail,
  buildMallProduct,
  buyNowLine,
  cartCount,
  cartTotal,
  localisedPair,
  type CartLine,
  type MallProduct,
} from './mallRecords';

describe('localisedPair', () => {
  it.each([
    { value: '泡菜|김치', zh: '泡菜', ko: '김치' },
    { value: '泡菜|', zh: '泡菜', ko: '泡菜' },
    { value: '|김치', zh: '', ko: '김치' },
    { value: '泡菜', zh: '泡菜', ko: '泡菜' },
    { value: ' 泡菜 | 김치 ', zh: ' 泡菜 ', ko: ' 김치 ' },
    { value: 'a|b|c', zh: 'a', ko: 'b' },
    { value: undefined, zh: '', ko: '' },
    { value: 12, zh: '12', ko: '12' },
  ])('$value', ({ value, zh, ko }) => {
    expect(localisedPair(value, 'zh-Hans')).toBe(zh);
    expect(localisedPair(value, 'ko')).toBe(ko);
  });
});

describe('buildMallCategories', () => {
  it('reads gc_id else id and name else gc_name, dropping records without either', () => {
    const data = {
      category_list: [
        { gc_id: 201, gc_name: '韩国食品|한국 식품' },
        { id: '202', name: '美妆|뷰티', gc_name: 'ignored|ignored' },
        { gc_id: 203, gc_name: '|생활' },
        { gc_name: '没有编号|번호 없음' },
        'junk',
      ],
    };
    expect(buildMallCategories(data, 'zh-Hans')).toEqual([
      { id: '201', name: '韩国食品' },
      { id: '202', name: '美妆' },
    ]);
    expect(buildMallCategories(data, 'ko').map((c) => c.name)).toEqual([
      '한국 식품',
      '뷰티',
      '생활',
    ]);
    expect(buildMallCategories({}, 'ko')).toEqual([]);
  });
});

describe('buildMallProduct', () => {
  const record = {
    items_id: 5001,
    items_commonid: 105001,
    items_name: '辛拉面|신라면',
    items_image_url: 'https://s/1.svg',
    items_thumb: 'https://s/t.svg',
    items_price: '1,299.00',
    items_marketprice: '1,499.50',
    items_freight: '8.00',
    items_storage: '12',
    items_salenum: 30,
    store_id: 301,
    store_name: '延吉店',
    items_jingle: '맛있어요',
    evaluation_count: '4',
  };

  it.each<{
    name: string;
    record: Record<string, unknown>;
    locale: string;
    expect: Partial<MallProduct>;
  }>([
    {
      name: 'numbers read with thousands separators, ids as text',
      record,
      locale: 'zh-Hans',
      expect: {
        id: '5001',
        commonId: '105001',
        title: '辛拉面',
        image: 'https://s/1.svg',
        images: [],
        price: 1299,
        marketPrice: 1499.5,
        shippingFee: 8,
        stock: 12,
        sold: 30,
        storeId: '301',
        storeName: '延吉店',
        description: '',
        reviewCount: 4,
      },
    },
    {
      name: 'the Korean name and the jingle under ko',
      record,
      locale: 'ko',
      expect: { title: '신라면', description: '맛있어요' },
    },
    {
      name: 'raw prices win; the thumb stands in for the image',
      record: {
        ...record,
        items_price_raw: '9.5',
        items_marketprice_raw: 0,
        items_image_url: '',
      },
      locale: 'zh-Hans',
      expect: { price: 9.5, marketPrice: 1499.5, image: 'https://s/t.svg' },
    },
    {
      name: 'promotion price and sale count as the last resort',
      record: { items_id: 1, items_price: '', promotion_price: '3.2', sale_count: '7' },
      locale: 'zh-Hans',
      expect: { price: 3.2, sold: 7, stock: 0, storeId: '', title: '' },
    },
    {
      name: 'values that are not numbers read as 0',
      record: { items_id: 1, items_price: 'abc', items_storage: null, items_freight: {} },
      locale: 'zh-Hans',
      expect: { price: 0, stock: 0, shippingFee: 0 },
    },
    {
      name: 'Hangul is cleaned out of the Chinese title',
      record: { items_id: 1, items_name: '泡菜 김치|김치' },
      locale: 'zh-Hans',
      expect: { title: '泡菜' },
    },
  ])('$name', ({ record, locale, expect: expected }) => {
    expect(buildMallProduct(record, locale)).toMatchObject(expected);
  });
});

describe('buildMallDetail', () => {
  const info = {
    items_id: 7,
    items_name: '海苔|김',
    items_image_url: 'https://s/a.svg',
    items_jingle: '바삭',
    mobile_body: '<p>酥脆</p>',
    items_body: '<p>body</p>',
    store_id: 999,
    store_name: 'not this one',
  };

  it('takes the store from store_info only and lists unique images after the main one', () => {
    const product = buildMallDetail(
      {
        items_info: info,
        store_info: { store_id: 301, store_name: '延吉店' },
        items_image: ['https://s/b.svg', 'https://s/a.svg', '', 'https://s/b.svg'],
      },
      'zh-Hans',
    );
    expect(product).toMatchObject({
      storeId: '301',
      storeName: '延吉店',
      image: 'https://s/a.svg',
      images: ['https://s/a.svg', 'https://s/b.svg'],
      description: '酥脆',
    });
  });

  it.each([
    { name: 'an image text separated by commas', images: 'https://s/c.svg, https://s/d.svg' },
    { name: 'a list', images: ['https://s/c.svg', 'https://s/d.svg'] },
  ])('reads $name', ({ images }) => {
    const product = buildMallDetail(
      { items_info: { ...info, items_image_url: '' }, items_image: images },
      'ko',
    );
    expect(product.images).toEqual(['https://s/c.svg', 'https://s/d.svg']);
    expect(product.image).toBe('https://s/c.svg');
    expect(product.storeId).toBe('');
    expect(product.storeName).toBe('');
    expect(product.description).toBe('바삭');
  });

  it.each([
    { locale: 'ko', info: { mobile_body: 'm', items_body: 'b' }, text: 'm' },
    { locale: 'ko', info: { items_body: '<b>b</b>' }, text: 'b' },
    { locale: 'zh-Hans', info: { items_jingle: 'j', items_body: 'b' }, text: 'b' },
    { locale: 'zh-Hans', info: { items_jingle: 'j' }, text: '' },
  ])('description under $locale from $info', ({ locale, info, text }) => {
    expect(buildMallDetail({ items_info: { items_id: 1, ...info } }, locale).description).toBe(
      text,
    );
  });
});

describe('buildCartLines', () => {
  const reply = {
    cart_list: [
      {
        store_name: '延吉店',
        items: [
          {
            cart_id: 11,
            items_id: 5001,
            items_name: '辛拉面|신라면',
            items_image: 'https://s/1',
            items_price: '19.90',
            items_num: '2',
          },
          {
            cart_id: 12,
            items_id: 5002,
            items_name: '泡菜|김치',
            items_price: '1,029.5',
            quantity: 3,
          },
        ],
      },
      { store_name: '沃岚自营', items: 'not a list' },
      {
        store_name: '珲春',
        items: [{ cart_id: 13, items_id: 5022, items_image_url: 'https://s/2', items_price: 5 }],
      },
    ],
  };

  it('concatenates the store groups in reply order', () => {
    expect(buildCartLines(reply, 'zh-Hans')).toEqual<CartLine[]>([
      {
        id: '11',
        productId: '5001',
        title: '辛拉面',
        image: 'https://s/1',
        price: 19.9,
        quantity: 2,
        storeName: '延吉店',
      },
      {
        id: '12',
        productId: '5002',
        title: '泡菜',
        image: '',
        price: 1029.5,
        quantity: 3,
        storeName: '延吉店',
      },
      {
        id: '13',
        productId: '5022',
        title: '',
        image: 'https://s/2',
        price: 5,
        quantity: 1,
        storeName: '珲春',
      },
    ]);
    expect(buildCartLines(reply, 'ko')[0].title).toBe('신라면');
    expect(buildCartLines({ cart_list: null }, 'ko')).toEqual([]);
  });

  it.each([
    { lines: [], total: 0, count: 0 },
    { lines: [{ price: 12.5, quantity: 3 }], total: 37.5, count: 3 },
    {
      lines: [
        { price: 19.9, quantity: 2 },
        { price: 1029.5, quantity: 1 },
      ],
      total: 1069.3,
      count: 3,
    },
  ])('total $total and count $count', ({ lines, total, count }) => {
    const cart = lines.map((line, index) => ({
      ...buyNowLine(product(), 1),
      id: String(index),
      ...line,
    }));
    expect(cartTotal(cart)).toBeCloseTo(total, 10);
    expect(cartCount(cart)).toBe(count);
  });
});

function product(): MallProduct {
  return {
    ...buildMallProduct(
      { items_id: 9, items_name: '杯子|컵', items_price: '12.5', store_name: '店' },
      'zh-Hans',
    ),
  };
}

describe('buyNowLine', () => {
  it('carries the product as one line with its id twice and the chosen quantity', () => {
    expect(buyNowLine(product(), 3)).toEqual({
      id: '9',
      productId: '9',
      title: '杯子',
      image: '',
      price: 12.5,
      quantity: 3,
      storeName: '店',
    });
  });
});
