// The edit dialog's rules: what it sends, whether it may be sent, which region it opens on.
import type { RegionRecord } from '../core/regionTree';
import type { MyPost } from './myPost';
import { profileLabel } from './profileLabels';

export interface PostEditForm {
  title: string;
  body: string;
  price: number;
  location: string;
  areaId: number;
  cityId: number;
  provinceId: number;
  province: string;
  city: string;
  area: string;
  areaInfo: string;
  address: string;
}

export interface PostEditInput {
  title: string;
  body: string;
  price: number | string | null;
  region: RegionRecord | undefined;
  district: RegionRecord | undefined;
}

const JILIN_PROVINCE_ID = 7;

function joined(...parts: (string | undefined)[]): string {
  return parts.filter((part) => part).join(' ');
}

/** The place in the active language: province, prefecture, region, district. */
export function locationLine(
  region: RegionRecord | undefined,
  district: RegionRecord | undefined,
  locale: string,
): string {
  return joined(
    profileLabel('province', locale),
    profileLabel('city', locale),
    region?.name,
    district?.name,
  );
}

/** The same place in Chinese, whatever the active language. */
export function chineseLocationLine(
  region: RegionRecord | undefined,
  district: RegionRecord | undefined,
): string {
  return joined(
    profileLabel('province', 'zh-Hans'),
    profileLabel('city', 'zh-Hans'),
    region?.nameZh,
    district?.nameZh,
  );
}

function priceValue(price: PostEditInput['price']): number {
  if (price === null || price === '') return 0;
  const value = Number(price);
  return Number.isFinite(value) ? value : NaN;
}

export function isEditValid(input: PostEditInput): boolean {
  const price = priceValue(input.price);
  return (
    input.title.trim() !== '' &&
    input.body.trim() !== '' &&
    input.region !== undefined &&
    !Number.isNaN(price) &&
    price >= 0
  );
}

export function buildEditForm(
  input: PostEditInput & { region: RegionRecord },
  locale: string,
): PostEditForm {
  const chinese = chineseLocationLine(input.region, input.district);
  return {
    title: input.title.trim(),
    body: input.body.trim(),
    price: priceValue(input.price) || 0,
    location: locationLine(input.region, input.district, locale),
    areaId: Number(input.district?.id || input.region.id),
    cityId: Number(input.region.id),
    provinceId: JILIN_PROVINCE_ID,
    province: profileLabel('province', 'zh-Hans'),
    city: profileLabel('city', 'zh-Hans'),
    area: input.region.nameZh,
    areaInfo: chinese,
    address: chinese,
  };
}

/** The location fields every edit action sends. */
export function locationFields(form: PostEditForm): Record<string, string | number> {
  return {
    location: form.location,
    region_text: form.location,
    fullAddress: form.location,
    area_id: form.areaId,
    city_id: form.cityId,
    province_id: form.provinceId,
    province: form.province,
    city: form.city,
    area: form.area,
    area_info: form.areaInfo,
    address: form.address,
    addressinfo: form.address,
  };
}

function named(place: RegionRecord, text: string): boolean {
  return (
    (place.nameZh !== '' && text.includes(place.nameZh)) ||
    (place.nameKo !== '' && text.includes(place.nameKo))
  );
}

/** The region and district the dialog opens on, read from the entry's place text. */
export function preselectRegion(
  regions: readonly RegionRecord[],
  post: Pick<MyPost, 'regionText'>,
): { regionId: string; districtId: string } {
  const region =
    regions.find((candidate) => named(candidate, post.regionText)) ??
    regions.find((candidate) => candidate.id === '1674') ??
    regions[0];
  if (!region) return { regionId: '', districtId: '' };
  const district = region.districts.find((candidate) => named(candidate, post.regionText));
  return { regionId: region.id, districtId: district?.id ?? '' };
}
