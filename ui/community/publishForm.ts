// The publish dialog's pure rules: categories, the place sent, the publication params and the draft.
import type { RegionRecord } from '../core/regionTree';
import { asList, asRecord, firstPresent, idText } from '../core/serviceRecord';

export type PublishKind = 'used' | 'community';

export const PUBLISH_DRAFT_KEY = 'vorlane.desktop.publishDraft';
export const DEFAULT_REGION_ID = '1674';
export const MAX_IMAGES = 9;
export const COMMUNITY_CLASS_ID = 22;

export interface PublishCategory {
  id: string;
  parentId: string;
  name: string;
  hasChild: boolean;
}

/** "中文|한국어": the second part under ko when there is one, else the first. */
export function localisedCategoryName(raw: unknown, locale: string): string {
  const parts = (raw === undefined || raw === null ? '' : String(raw))
    .split('|')
    .map((part) => part.trim())
    .filter((part) => part !== '');
  if (parts.length === 0) return '';
  return locale === 'ko' && parts.length > 1 ? parts[1] : parts[0];
}

export function buildPublishCategory(source: unknown, locale: string): PublishCategory {
  const record = asRecord(source);
  return {
    id: idText(record.gc_id),
    parentId: idText(record.gc_parent_id),
    name: localisedCategoryName(firstPresent(record, 'gc_name', 'gc_name_raw'), locale),
    hasChild: Number(record.have_child) === 1,
  };
}

/** category_list: a list, or an object whose values are the records; anything else is empty. */
export function buildPublishCategories(data: unknown, locale: string): PublishCategory[] {
  const value = asRecord(data).category_list;
  const records = Array.isArray(value)
    ? value
    : value !== null && typeof value === 'object'
      ? Object.values(value)
      : [];
  return records
    .map((entry) => buildPublishCategory(entry, locale))
    .filter((category) => category.id !== '' && category.name !== '');
}

/** The deepest level whose list holds the path's choice at that level. */
export function chosenCategory(
  levels: readonly (readonly PublishCategory[])[],
  path: readonly string[],
): PublishCategory | null {
  for (let level = levels.length - 1; level >= 0; level--) {
    const found = levels[level].find((category) => category.id === path[level]);
    if (found) return found;
  }
  return null;
}

export interface PublishPlace {
  region: RegionRecord | null;
  district: RegionRecord | null;
}

export function findPlace(
  regions: readonly RegionRecord[],
  regionId: string,
  districtId: string,
): PublishPlace {
  const region = regions.find((entry) => entry.id === regionId) ?? null;
  const district = region?.districts.find((entry) => entry.id === districtId) ?? null;
  return { region, district };
}

export function locationPreview(place: PublishPlace, locale: string): string {
  const words = locale === 'ko' ? ['지린성', '연변'] : ['吉林', '延边'];
  return [...words, place.region?.name, place.district?.name].filter((part) => part).join(' ');
}

export interface PublishLocation {
  area_id: number;
  province_id: number;
  city_id: number;
  province: string;
  city: string;
  area: string;
  township: string;
  area_info: string;
  address: string;
  fullAddress: string;
}

/** The place in Chinese, whatever the interface's language. */
export function buildPublishLocation({ region, district }: PublishPlace): PublishLocation {
  const full = ['吉林', '延边', region?.nameZh, district?.nameZh].filter((part) => part).join(' ');
  return {
    area_id: Number(district?.id || region?.id || 0),
    province_id: 7,
    city_id: Number(region?.id || 129),
    province: '吉林',
    city: '延边',
    area: region?.nameZh ?? '',
    township: district?.nameZh ?? '',
    area_info: full,
    address: full,
    fullAddress: full,
  };
}

/** The price field read as a number; empty reads as 0, text that is no number as NaN. */
export function priceValue(text: string): number {
  const trimmed = String(text ?? '').trim();
  return trimmed === '' ? 0 : Number(trimmed);
}

export interface PublishFields {
  kind: PublishKind;
  title: string;
  description: string;
  price: string;
}

export function usedItemParams(
  fields: PublishFields,
  category: PublishCategory,
  place: PublishPlace,
  imageNames: string[],
) {
  const price = priceValue(fields.price);
  const priceText = String(price);
  return {
    title: fields.title.trim(),
    price: priceText,
    market_price: priceText,
    body: fields.description.trim(),
    cate_id: Number(category.id),
    cate_name: category.name,
    ...buildPublishLocation(place),
    allow_offer: 1,
    is_free: price === 0 ? 1 : 0,
    trade_type: price === 0 ? 'free' : 'sale',
    items_commend: 0,
    image_names: imageNames,
    items_video: '',
  };
}

export function communityPostParams(
  fields: PublishFields,
  place: PublishPlace,
  className: string,
  imagePaths: string[],
) {
  const location = buildPublishLocation(place);
  return {
    title: fields.title.trim(),
    body: fields.description.trim(),
    location: location.fullAddress,
    class_id: COMMUNITY_CLASS_ID,
    class_name: className,
    image_paths: imagePaths,
    ...location,
    latitude: 0,
    longitude: 0,
  };
}

export function canSubmit(
  signedIn: boolean,
  fields: PublishFields,
  place: PublishPlace,
  category: PublishCategory | null,
): boolean {
  if (!signedIn || !fields.title.trim() || !fields.description.trim() || !place.region) {
    return false;
  }
  if (fields.kind !== 'used') return true;
  const price = priceValue(fields.price);
  return Number.isFinite(price) && price >= 0 && category !== null && !category.hasChild;
}

export interface PublishDraft {
  type: PublishKind;
  title: string;
  description: string;
  price: string;
  selectedRegionId: string;
  selectedDistrictId: string;
  selectedCategoryIds: string[];
}

export interface DraftState extends PublishFields {
  regionId: string;
  districtId: string;
  categoryPath: string[];
}

export function draftOf(state: DraftState): PublishDraft {
  return {
    type: state.kind,
    title: state.title,
    description: state.description,
    price: state.price,
    selectedRegionId: state.regionId,
    selectedDistrictId: state.districtId,
    selectedCategoryIds: [...state.categoryPath],
  };
}

function asText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

/** The stored draft as form state; null when the stored text cannot be read (it is then removed). */
export function restoreDraft(storage: Storage): DraftState | null {
  const text = storage.getItem(PUBLISH_DRAFT_KEY);
  let parsed: unknown = {};
  if (text !== null) {
    try {
      parsed = JSON.parse(text);
    } catch {
      storage.removeItem(PUBLISH_DRAFT_KEY);
      return null;
    }
  }
  const draft = asRecord(parsed);
  return {
    kind: draft.type === 'community' ? 'community' : 'used',
    title: asText(draft.title),
    description: asText(draft.description),
    price: asText(draft.price),
    regionId: asText(draft.selectedRegionId) || DEFAULT_REGION_ID,
    districtId: asText(draft.selectedDistrictId),
    categoryPath: asList(draft.selectedCategoryIds)
      .map(asText)
      .filter((id) => id !== ''),
  };
}

export function saveDraft(storage: Storage, state: DraftState): void {
  try {
    storage.setItem(PUBLISH_DRAFT_KEY, JSON.stringify(draftOf(state)));
  } catch {
    // A full or refused storage keeps the form as it is.
  }
}

/** The region and district kept after the region list changed. */
export function settleRegion(
  regions: readonly RegionRecord[],
  regionId: string,
  districtId: string,
): { regionId: string; districtId: string } {
  let region = regions.find((entry) => entry.id === regionId);
  if (!region) {
    region = regions.find((entry) => entry.id === DEFAULT_REGION_ID) ?? regions[0] ?? undefined;
  }
  const keepDistrict = region?.districts.some((entry) => entry.id === districtId) ?? false;
  return { regionId: region?.id ?? '', districtId: keepDistrict ? districtId : '' };
}
