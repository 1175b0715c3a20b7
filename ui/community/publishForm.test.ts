import { describe, expect, it } from 'vitest';
import { normalizeRegion, type RegionRecord } from '../core/regionTree';
import {
  buildPublishCategories,
  canSubmit,
  chosenCategory,
  communityPostParams,
  findPlace,
  localisedCategoryName,
  locationPreview,
  PUBLISH_DRAFT_KEY,
  restoreDraft,
  saveDraft,
  settleRegion,
  usedItemParams,
  type PublishCategory,
} from './publishForm';

const regions: RegionRecord[] = [
  normalizeRegion(
    {
      area_id: 1674,
      area_name_zh: '延吉',
      district_list: [{ area_id: 45062, area_name_zh: '河南区' }],
    },
    'ko',
  ),
  normalizeRegion({ area_id: 1678, area_name_zh: '龙井' }, 'ko'),
];
const leaf: PublishCategory = { id: '1030201', parentId: '10302', name: '电饭煲', hasChild: false };
const fields = (price: string) => ({
  kind: 'used' as const,
  title: ' 锅 ',
  description: ' 好 ',
  price,
});

describe('publish categories', () => {
  it.each([
    ['手机|휴대폰', 'zh-Hans', '手机'],
    ['手机|휴대폰', 'ko', '휴대폰'],
    [' 手机 ', 'ko', '手机'],
    ['|휴대폰', 'zh-Hans', '휴대폰'],
    ['||', 'ko', ''],
    [undefined, 'ko', ''],
  ])('"%s" under %s reads %s', (raw, locale, name) => {
    expect(localisedCategoryName(raw, locale)).toBe(name);
  });

  it('reads a list or an object of records, with the raw name as fallback', () => {
    const records = [
      { gc_id: 1, gc_parent_id: 0, gc_name: 'A|가', have_child: 1 },
      { gc_id: 2, gc_name: '', gc_name_raw: 'B|나', have_child: '0' },
      { gc_id: '', gc_name: 'C' },
    ];
    const fromList = buildPublishCategories({ category_list: records }, 'ko');
    expect(fromList).toEqual([
      { id: '1', parentId: '0', name: '가', hasChild: true },
      { id: '2', parentId: '', name: '나', hasChild: false },
    ]);
    expect(
      buildPublishCategories({ category_list: { a: records[0], b: records[1] } }, 'ko'),
    ).toEqual(fromList);
    expect(buildPublishCategories({ category_list: 'x' }, 'ko')).toEqual([]);
  });

  it('the chosen category is the deepest level the path still names', () => {
    const levels = [
      [{ id: '103', parentId: '0', name: '家电', hasChild: true }],
      [{ id: '10302', parentId: '103', name: '厨房', hasChild: true }],
      [leaf],
    ];
    expect(chosenCategory(levels, ['103', '10302', '1030201'])).toBe(leaf);
    expect(chosenCategory(levels, ['103', '10302', 'gone'])?.id).toBe('10302');
    expect(chosenCategory(levels, [])).toBeNull();
  });
});

describe('the place and the publication params', () => {
  it.each([
    [
      'a district',
      '1674',
      '45062',
      { area_id: 45062, city_id: 1674, area: '延吉', township: '河南区' },
      '吉林 延边 延吉 河南区',
      '지린성 연변 연길 하남구',
    ],
    [
      'a region without districts',
      '1678',
      '',
      { area_id: 1678, city_id: 1678, area: '龙井', township: '' },
      '吉林 延边 龙井',
      '지린성 연변 용정',
    ],
    [
      'no region',
      '9',
      '',
      { area_id: 0, city_id: 129, area: '', township: '' },
      '吉林 延边',
      '지린성 연변',
    ],
  ])('%s', (_name, regionId, districtId, location, full, preview) => {
    const place = findPlace(regions, regionId, districtId);
    const params = usedItemParams(fields('12.50'), leaf, place, ['a.png', 'b.jpg']);
    expect(params).toMatchObject({
      ...location,
      province_id: 7,
      area_info: full,
      fullAddress: full,
    });
    expect(locationPreview(place, 'ko')).toBe(preview);
    expect(communityPostParams(fields(''), place, '동네생활', []).location).toBe(full);
  });

  it.each([
    ['', '0', 1, 'free'],
    ['12.50', '12.5', 0, 'sale'],
    ['0.0', '0', 1, 'free'],
  ])('price "%s" is sent as %s', (price, sent, isFree, tradeType) => {
    const params = usedItemParams(fields(price), leaf, findPlace(regions, '1674', ''), ['a']);
    expect(params).toMatchObject({
      title: '锅',
      body: '好',
      price: sent,
      market_price: sent,
      cate_id: 1030201,
      cate_name: '电饭煲',
      is_free: isFree,
      trade_type: tradeType,
      allow_offer: 1,
      items_commend: 0,
      image_names: ['a'],
      items_video: '',
    });
  });

  it('a community post goes to class 22 with the localised name', () => {
    const params = communityPostParams(fields(''), findPlace(regions, '1674', ''), '邻里生活', [
      'x',
    ]);
    expect(params).toMatchObject({
      class_id: 22,
      class_name: '邻里生活',
      image_paths: ['x'],
      latitude: 0,
      longitude: 0,
    });
  });

  it.each([
    ['everything filled', true, '1', '1674', leaf, true],
    ['no session', false, '1', '1674', leaf, false],
    ['a negative price', true, '-1', '1674', leaf, false],
    ['no region', true, '1', '', leaf, false],
    ['a category with children', true, '1', '1674', { ...leaf, hasChild: true }, false],
    ['no category', true, '1', '1674', null, false],
  ])('can submit with %s: %s', (_name, signedIn, price, regionId, category, expected) => {
    const place = findPlace(regions, regionId, '');
    expect(canSubmit(signedIn, fields(price), place, category)).toBe(expected);
  });
});

describe('the draft', () => {
  it.each([
    ['no draft', null, { kind: 'used', title: '', regionId: '1674', categoryPath: [] }],
    [
      'a community draft',
      {
        type: 'community',
        title: 't',
        description: 'd',
        price: 5,
        selectedRegionId: '1678',
        selectedDistrictId: '',
        selectedCategoryIds: ['101', '', 10101],
      },
      {
        kind: 'community',
        title: 't',
        price: '5',
        regionId: '1678',
        categoryPath: ['101', '10101'],
      },
    ],
    [
      'odd values',
      { type: 'x', selectedRegionId: '', selectedCategoryIds: 'no list' },
      { kind: 'used', regionId: '1674', categoryPath: [] },
    ],
  ])('restores %s', (_name, stored, expected) => {
    localStorage.clear();
    if (stored) localStorage.setItem(PUBLISH_DRAFT_KEY, JSON.stringify(stored));
    expect(restoreDraft(localStorage)).toMatchObject(expected);
  });

  it('removes a draft it cannot read and saves one it can', () => {
    localStorage.setItem(PUBLISH_DRAFT_KEY, '{broken');
    expect(restoreDraft(localStorage)).toBeNull();
    expect(localStorage.getItem(PUBLISH_DRAFT_KEY)).toBeNull();
    saveDraft(localStorage, {
      ...fields('3'),
      regionId: '1674',
      districtId: '45062',
      categoryPath: ['103'],
    });
    expect(JSON.parse(localStorage.getItem(PUBLISH_DRAFT_KEY)!)).toEqual({
      type: 'used',
      title: ' 锅 ',
      description: ' 好 ',
      price: '3',
      selectedRegionId: '1674',
      selectedDistrictId: '45062',
      selectedCategoryIds: ['103'],
    });
  });

  it.each([
    ['a known region keeps its district', '1674', '45062', '1674', '45062'],
    ['an unknown district is cleared', '1674', '999', '1674', ''],
    ['an unknown region falls back to 1674', '77', '45063', '1674', ''],
  ])('%s', (_name, regionId, districtId, region, district) => {
    expect(settleRegion(regions, regionId, districtId)).toEqual({
      regionId: region,
      districtId: district,
    });
  });

  it('falls back to the first region when 1674 is missing too', () => {
    expect(settleRegion(regions.slice(1), '77', '')).toEqual({ regionId: '1678', districtId: '' });
  });
});
