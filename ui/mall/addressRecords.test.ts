import { describe, expect, it } from 'vitest';
import type { RegionRecord } from '../core/regionTree';
import {
  addressAddFields,
  buildAddresses,
  canSaveAddress,
  emptyAddressForm,
  locationPreview,
  regionFields,
  type AddressForm,
} from './addressRecords';

const district: RegionRecord = {
  id: '45062',
  parentId: '1674',
  name: '河南区',
  nameZh: '河南区',
  nameKo: '하남구',
  districts: [],
};
const yanji: RegionRecord = {
  id: '1674',
  parentId: '129',
  name: '연길',
  nameZh: '延吉',
  nameKo: '연길',
  districts: [district],
};
const hunchun: RegionRecord = {
  ...yanji,
  id: '1677',
  name: '훈춘',
  nameZh: '珲春',
  nameKo: '훈춘',
  districts: [],
};

describe('buildAddresses', () => {
  it('keeps the service order, drops records without an id and reads the default as a number', () => {
    const list = buildAddresses(
      {
        address_list: [
          {
            address_id: 3,
            true_name: '金美兰',
            mob_phone: '138',
            area_id: 45062,
            city_id: 1674,
            area_info: '吉林 延边 延吉',
            address: '光明街',
            is_default: '1',
          },
          { address_id: '2', true_name: '김서연 Kim', tel_phone: '0433', is_default: 1 },
          { address_id: 4, is_default: 'true' },
          { address_id: 5, is_default: '0' },
          { true_name: 'no id' },
        ],
      },
      'zh-Hans',
    );
    expect(list.map((a) => [a.id, a.isDefault])).toEqual([
      ['3', true],
      ['2', true],
      ['4', false],
      ['5', false],
    ]);
    expect(list[0]).toEqual({
      id: '3',
      name: '金美兰',
      phone: '138',
      areaId: '45062',
      cityId: '1674',
      areaInfo: '吉林 延边 延吉',
      address: '光明街',
      isDefault: true,
    });
    expect(list[1].phone).toBe('0433');
    // A recipient's name is what the member typed, whole in every locale.
    expect(list[1].name).toBe('김서연 Kim');
    expect(buildAddresses({ address_list: {} }, 'ko')).toEqual([]);
  });
});

describe('region fields', () => {
  it.each([
    {
      name: 'a region with a district',
      region: yanji,
      district,
      expect: { cityId: '1674', areaId: '45062', areaInfo: '吉林 延边 延吉 河南区' },
      ko: '지린성 연변 연길 河南区',
    },
    {
      name: 'a region without districts',
      region: hunchun,
      district: undefined,
      expect: { cityId: '1677', areaId: '1677', areaInfo: '吉林 延边 珲春' },
      ko: '지린성 연변 훈춘',
    },
    {
      name: 'no region',
      region: undefined,
      district: undefined,
      expect: { cityId: '', areaId: '', areaInfo: '吉林 延边' },
      ko: '지린성 연변',
    },
  ])('$name', ({ region, district: chosen, expect: expected, ko }) => {
    expect(regionFields(region, chosen)).toEqual(expected);
    expect(locationPreview(region, chosen, 'ko')).toBe(ko);
  });

  it('previews in the active locale with the Chinese head outside Korean', () => {
    expect(locationPreview({ ...yanji, name: '延吉' }, district, 'zh-Hans')).toBe(
      '吉林 延边 延吉 河南区',
    );
  });
});

describe('the add form', () => {
  const full: AddressForm = {
    name: '金美兰',
    phone: '13800000001',
    ...regionFields(yanji, district),
    address: '光明街 1 号',
    isDefault: false,
  };

  it.each<[string, Partial<AddressForm>, boolean]>([
    ['complete', {}, true],
    ['blank name', { name: '  ' }, false],
    ['blank phone', { phone: ' ' }, false],
    ['no area', { areaId: '' }, false],
    ['blank region text', { areaInfo: ' ' }, false],
    ['blank street', { address: '\t' }, false],
    ['any phone text', { phone: 'x' }, true],
  ])('%s can be saved: %s', (_name, change, ok) => {
    expect(canSaveAddress({ ...full, ...change })).toBe(ok);
  });

  it('starts empty and cannot be saved', () => {
    expect(canSaveAddress(emptyAddressForm())).toBe(false);
  });

  it('posts trimmed texts, the city falling back to the area, and the default as text', () => {
    expect(
      addressAddFields({
        ...full,
        name: ' 金美兰 ',
        phone: ' 138 ',
        address: ' 街 ',
        cityId: '',
        isDefault: true,
      }),
    ).toEqual({
      true_name: '金美兰',
      area_id: '45062',
      city_id: '45062',
      area_info: '吉林 延边 延吉 河南区',
      address: '街',
      mob_phone: '138',
      tel_phone: '',
      city_text: '',
      area_text: '',
      zipcode: '',
      addx: 0,
      addy: 0,
      is_default: 'true',
    });
    expect(addressAddFields(full).is_default).toBe('false');
  });
});
