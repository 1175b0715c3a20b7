import { computed, reactive, ref, watch, type Ref } from 'vue';
import { loadRegionTree, type RegionRecord } from '../core/regionTree';
import { createAddress, deleteAddress, loadAddresses, setDefaultAddress } from './addressApi';
import {
  canSaveAddress,
  DEFAULT_REGION_ID,
  emptyAddressForm,
  locationPreview,
  regionFields,
  type ShippingAddress,
} from './addressRecords';

type Translate = (key: string) => string;

/** The address panel: the list, the region tree, the add form and the one change at a time. */
export function useAddressManager(
  locale: Ref<string>,
  t: Translate,
  changed: (addresses: ShippingAddress[]) => void,
  confirmText: (text: string) => boolean = (text) => window.confirm(text),
) {
  const addresses = ref<ShippingAddress[]>([]);
  const regions = ref<RegionRecord[]>([]);
  const regionId = ref(DEFAULT_REGION_ID);
  const districtId = ref('');
  const formOpen = ref(false);
  const busy = ref(false);
  const error = ref('');
  const notice = ref('');
  const form = reactive(emptyAddressForm());
  let regionGeneration = 0;
  let addressGeneration = 0;

  const region = computed(() => regions.value.find((entry) => entry.id === regionId.value));
  const districts = computed(() => region.value?.districts ?? []);
  const district = computed(() => districts.value.find((entry) => entry.id === districtId.value));
  const preview = computed(() => locationPreview(region.value, district.value, locale.value));
  const canSave = computed(() => canSaveAddress(form));

  function applyRegion() {
    Object.assign(form, regionFields(region.value, district.value));
  }

  async function loadRegions() {
    const generation = ++regionGeneration;
    const list = await loadRegionTree(locale.value);
    if (generation !== regionGeneration) return;
    regions.value = list;
    if (!list.some((entry) => entry.id === regionId.value)) {
      regionId.value =
        list.find((entry) => entry.id === DEFAULT_REGION_ID)?.id ?? list[0]?.id ?? '';
    }
    if (!districts.value.some((entry) => entry.id === districtId.value)) districtId.value = '';
    applyRegion();
  }

  async function reloadAddresses() {
    const generation = ++addressGeneration;
    busy.value = true;
    error.value = '';
    try {
      const list = await loadAddresses(locale.value);
      if (generation !== addressGeneration) return;
      addresses.value = list;
      changed(list);
    } catch {
      if (generation === addressGeneration) error.value = t('account.loadFailed');
    } finally {
      if (generation === addressGeneration) busy.value = false;
    }
  }

  function load() {
    return Promise.all([loadRegions(), reloadAddresses()]);
  }

  function chooseRegion(id: string) {
    regionId.value = id;
    districtId.value = '';
    applyRegion();
  }

  function chooseDistrict(id: string) {
    districtId.value = id;
    applyRegion();
  }

  function toggleForm() {
    formOpen.value = !formOpen.value;
  }

  async function save() {
    if (busy.value || !canSave.value) return;
    busy.value = true;
    error.value = '';
    try {
      await createAddress({ ...form });
    } catch {
      error.value = t('account.saveFailed');
      busy.value = false;
      return;
    }
    Object.assign(form, emptyAddressForm());
    regionId.value = DEFAULT_REGION_ID;
    districtId.value = '';
    applyRegion();
    formOpen.value = false;
    notice.value = t('account.addressSaved');
    await reloadAddresses();
  }

  async function makeDefault(address: ShippingAddress) {
    if (busy.value || address.isDefault) return;
    busy.value = true;
    try {
      await setDefaultAddress(address.id);
    } catch {
      error.value = t('account.saveFailed');
      busy.value = false;
      return;
    }
    await reloadAddresses();
  }

  async function remove(address: ShippingAddress) {
    if (busy.value || !confirmText(t('account.deleteConfirm'))) return;
    busy.value = true;
    try {
      await deleteAddress(address.id);
    } catch {
      error.value = t('account.deleteFailed');
      busy.value = false;
      return;
    }
    await reloadAddresses();
  }

  watch(locale, () => void load());

  return {
    addresses,
    regions,
    regionId,
    districtId,
    districts,
    formOpen,
    busy,
    error,
    notice,
    form,
    preview,
    canSave,
    load,
    chooseRegion,
    chooseDistrict,
    toggleForm,
    save,
    makeDefault,
    remove,
  };
}
