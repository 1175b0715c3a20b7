import { describe, expect, it } from 'vitest';
import type { RegionRecord } from '../core/regionTree';
import {
  buildEditForm,
  isEditValid,
  locationFields,
  locationLine,
  preselectRegion,
  type PostEditInput,
} from './postEditForm';

function place(
  id: string,
  nameZh: string,
  nameKo: string,
  locale: string,
  districts: RegionRecord[] = [],
): RegionRecord {
  return { id, parentId: '', name: locale === 'ko' ? nameKo : nameZh, nameZh, nameKo, districts };
}

const henan = place('45062', '河南区', '하남구', 'zh-Hans');
const yanji = place('1674', '延吉', '연길', 'zh-Hans', [henan]);
const longjing = place('1678', '龙井', '용정', 'zh-Hans');
const regions = [place('1671', '和龙', '화룡', 'zh-Hans'), yanji, longjing];

describe('the edit form', () => {
  const input: PostEditInput = {
    title: ' 标题 ',
    body: ' 正文 ',
    price: '12.5',
    region: yanji,
    district: henan,
  };

  it.each<[string, Partial<PostEditInput>, boolean]>([
    ['complete', {}, true],
    ['an empty price counts as 0', { price: '' }, true],
    ['a blank title', { title: '  ' }, false],
    ['a blank body', { body: '\n' }, false],
    ['no region', { region: undefined }, false],
    ['a negative price', { price: -1 }, false],
    ['a price that is not a number', { price: 'abc' }, false],
  ])('validity: %s', (_name, change, valid) => {
    expect(isEditValid({ ...input, ...change })).toBe(valid);
  });

  it('builds what is sent, the Chinese place whatever the locale', () => {
    const koYanji = place('1674', '延吉', '연길', 'ko', [place('45062', '河南区', '하남구', 'ko')]);
    const form = buildEditForm({ ...input, region: koYanji, district: koYanji.districts[0] }, 'ko');
    expect(form).toEqual({
      title: '标题',
      body: '正文',
      price: 12.5,
      location: '지린성 연변 연길 하남구',
      areaId: 45062,
      cityId: 1674,
      provinceId: 7,
      province: '吉林',
      city: '延边',
      area: '延吉',
      areaInfo: '吉林 延边 延吉 河南区',
      address: '吉林 延边 延吉 河南区',
    });
    expect(locationFields(form)).toMatchObject({
      location: '지린성 연변 연길 하남구',
      region_text: '지린성 연변 연길 하남구',
      fullAddress: '지린성 연변 연길 하남구',
      area_id: 45062,
      city_id: 1674,
      province_id: 7,
      area_info: '吉林 延边 延吉 河南区',
      addressinfo: '吉林 延边 延吉 河南区',
    });
  });

  it('uses the region when no district is chosen', () => {
    const form = buildEditForm(
      { ...input, region: longjing, district: undefined, price: null },
      'zh-Hans',
    );
    expect(form).toMatchObject({
      areaId: 1678,
      cityId: 1678,
      price: 0,
      area: '龙井',
      address: '吉林 延边 龙井',
    });
    expect(locationLine(undefined, undefined, 'zh-Hans')).toBe('吉林 延边');
  });
});

describe('preselectRegion', () => {
  it.each<[string, string, { regionId: string; districtId: string }]>([
    [
      'region and district by Chinese names',
      '延吉 河南区',
      { regionId: '1674', districtId: '45062' },
    ],
    ['by Korean names', '연길 하남구', { regionId: '1674', districtId: '45062' }],
    ['a region without district', '龙井', { regionId: '1678', districtId: '' }],
    [
      'no known place opens on Yanji with all districts',
      '首尔',
      { regionId: '1674', districtId: '' },
    ],
  ])('%s', (_name, regionText, expected) => {
    expect(preselectRegion(regions, { regionText })).toEqual(expected);
  });

  it('falls back to the first region, or nothing', () => {
    expect(preselectRegion([longjing], { regionText: '' })).toEqual({
      regionId: '1678',
      districtId: '',
    });
    expect(preselectRegion([], { regionText: '延吉' })).toEqual({ regionId: '', districtId: '' });
  });
});
