import { apiGet } from './api';

export interface RegionRecord {
  id: string;
  parentId: string;
  name: string;
  nameZh: string;
  nameKo: string;
  districts: RegionRecord[];
}

interface RawArea {
  area_id?: unknown;
  area_parent_id?: unknown;
  area_name_zh?: unknown;
  area_name?: unknown;
  area_name_ko?: unknown;
  district_list?: unknown;
  children?: unknown;
}

// Korean names for the service's Chinese region names.
export const REGION_NAMES: Readonly<Record<string, string>> = {
  和龙: '화룡',
  图们: '도문',
  安图县: '안도',
  延吉: '연길',
  敦化: '돈화',
  汪清县: '왕청',
  珲春: '훈춘',
  龙井: '용정',
  北大区: '북대구',
  朝阳川: '조양천',
  大成村: '대성촌',
  发展区: '발전구',
  公园区: '공원구',
  河南区: '하남구',
  金达莱: '금달래',
  开发区: '개발구',
  天池路: '천지로',
  铁南区: '철남구',
  小河龙: '소하룡',
  小营乡: '소영향',
  延大区: '연대구',
  延东区: '연동구',
  延西区: '연서구',
  依兰镇: '의란진',
  中心区: '중심구',
  其他地区: '기타지역',
};

const YANJI_DISTRICTS = [
  '北大区',
  '朝阳川',
  '大成村',
  '发展区',
  '公园区',
  '河南区',
  '金达莱',
  '开发区',
  '天池路',
  '铁南区',
  '小河龙',
  '小营乡',
  '延大区',
  '延东区',
  '延西区',
  '依兰镇',
  '中心区',
  '其他地区',
];

const TOWNS: [number, string][] = [
  [1671, '和龙'],
  [1672, '图们'],
  [1673, '安图县'],
  [1674, '延吉'],
  [1675, '敦化'],
  [1676, '汪清县'],
  [1677, '珲春'],
  [1678, '龙井'],
];

// Same shape as the service's reply so one normaliser serves both.
export const BUILT_IN_REGION_TREE: readonly RawArea[] = TOWNS.map(([id, name]) => ({
  area_id: id,
  area_parent_id: 129,
  area_name_zh: name,
  district_list:
    id === 1674
      ? YANJI_DISTRICTS.map((district, i) => ({
          area_id: 45057 + i,
          area_parent_id: 1674,
          area_name_zh: district,
        }))
      : [],
}));

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

export function normalizeRegion(raw: unknown, locale: string): RegionRecord {
  const area = (typeof raw === 'object' && raw !== null ? raw : {}) as RawArea;
  const nameZh = (text(area.area_name_zh) || text(area.area_name)).trim();
  const ownKo = text(area.area_name_ko).trim();
  const nameKo = ownKo && ownKo !== nameZh ? ownKo : REGION_NAMES[nameZh] || nameZh;
  const children = Array.isArray(area.district_list)
    ? area.district_list
    : Array.isArray(area.children)
      ? area.children
      : [];
  return {
    id: text(area.area_id),
    parentId: text(area.area_parent_id),
    name: locale === 'ko' ? nameKo : nameZh,
    nameZh,
    nameKo,
    districts: children.map((child) => normalizeRegion(child, locale)),
  };
}

function towns(list: readonly unknown[], locale: string): RegionRecord[] {
  return list.map((area) => normalizeRegion(area, locale)).filter((r) => r.id && r.nameZh);
}

// Never fails: pickers always need choices, so any failure yields the built-in tree.
export async function loadRegionTree(locale: string): Promise<RegionRecord[]> {
  try {
    const data = await apiGet<{ area_list?: unknown }>('area', 'flea_region_tree', {
      locale,
      lang: locale,
    });
    const list = data?.area_list ?? [];
    if (Array.isArray(list)) {
      const found = towns(list, locale);
      if (found.length > 0) return found;
    }
  } catch {
    // Fall through to the built-in tree.
  }
  return towns(BUILT_IN_REGION_TREE, locale);
}

// Pickers open on Yanji when the list has it, else on the first town.
export function defaultRegionId(towns: readonly RegionRecord[]): string {
  return towns.find((town) => town.id === '1674')?.id ?? towns[0]?.id ?? '';
}
