// Shipping addresses: the record built from the service, and the add form's rules.
import type { RegionRecord } from '../core/regionTree';
import { cleanText, cleanWritten } from '../core/text';
import { asList, asRecord, firstPresent, idText } from '../core/serviceRecord';
import { toNumber } from '../core/text';

export const DEFAULT_REGION_ID = '1674';

export interface ShippingAddress {
  id: string;
  name: string;
  phone: string;
  areaId: string;
  cityId: string;
  areaInfo: string;
  address: string;
  isDefault: boolean;
}

export interface AddressForm {
  name: string;
  phone: string;
  areaId: string;
  cityId: string;
  areaInfo: string;
  address: string;
  isDefault: boolean;
}

export function emptyAddressForm(): AddressForm {
  return {
    name: '',
    phone: '',
    areaId: '',
    cityId: '',
    areaInfo: '',
    address: '',
    isDefault: false,
  };
}

export function buildAddress(source: unknown, locale: string): ShippingAddress {
  const record = asRecord(source);
  return {
    id: idText(record.address_id),
    name: cleanWritten(record.true_name),
    phone: idText(firstPresent(record, 'mob_phone', 'tel_phone')),
    areaId: idText(record.area_id),
    cityId: idText(record.city_id),
    areaInfo: cleanText(record.area_info, locale),
    address: cleanWritten(record.address),
    isDefault: toNumber(record.is_default) === 1,
  };
}

export function buildAddresses(source: unknown, locale: string): ShippingAddress[] {
  return asList(asRecord(source).address_list)
    .map((entry) => buildAddress(entry, locale))
    .filter((address) => address.id !== '');
}

/** The form's region fields for a region and district choice; always the Chinese names. */
export function regionFields(
  region: RegionRecord | undefined,
  district: RegionRecord | undefined,
): Pick<AddressForm, 'cityId' | 'areaId' | 'areaInfo'> {
  return {
    cityId: region?.id ?? '',
    areaId: district?.id || region?.id || '',
    areaInfo: ['吉林', '延边', region?.nameZh, district?.nameZh].filter(Boolean).join(' '),
  };
}

/** The location line under the selectors, in the active locale. */
export function locationPreview(
  region: RegionRecord | undefined,
  district: RegionRecord | undefined,
  locale: string,
): string {
  const head = locale === 'ko' ? ['지린성', '연변'] : ['吉林', '延边'];
  return [...head, region?.name, district?.name].filter(Boolean).join(' ');
}

export function canSaveAddress(form: AddressForm): boolean {
  return Boolean(
    form.name.trim() &&
    form.phone.trim() &&
    form.areaId &&
    form.areaInfo.trim() &&
    form.address.trim(),
  );
}

/** The fields of `address_add`. */
export function addressAddFields(form: AddressForm): Record<string, string | number> {
  return {
    true_name: form.name.trim(),
    area_id: form.areaId,
    city_id: form.cityId || form.areaId,
    area_info: form.areaInfo,
    address: form.address.trim(),
    mob_phone: form.phone.trim(),
    tel_phone: '',
    city_text: '',
    area_text: '',
    zipcode: '',
    addx: 0,
    addy: 0,
    is_default: form.isDefault ? 'true' : 'false',
  };
}
