// The address manager's service calls, all through the request layer.
import { apiGet, apiPostForm } from '../core/api';
import {
  addressAddFields,
  buildAddresses,
  type AddressForm,
  type ShippingAddress,
} from './addressRecords';

export async function loadAddresses(locale: string): Promise<ShippingAddress[]> {
  return buildAddresses(
    await apiGet('member_address', 'address_list', { locale, lang: locale }),
    locale,
  );
}

export async function createAddress(form: AddressForm): Promise<void> {
  await apiPostForm('member_address', 'address_add', addressAddFields(form));
}

export async function setDefaultAddress(id: string): Promise<void> {
  await apiPostForm('member_address', 'address_default_set', { address_id: id });
}

export async function deleteAddress(id: string): Promise<void> {
  await apiPostForm('member_address', 'address_del', { address_id: id });
}
