import { beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, ref } from 'vue';
import { loadRegionTree, type RegionRecord } from '../core/regionTree';
import { createAddress, deleteAddress, loadAddresses, setDefaultAddress } from './addressApi';
import type { ShippingAddress } from './addressRecords';
import { useAddressManager } from './useAddressManager';

vi.mock('./addressApi', () => ({
  loadAddresses: vi.fn(),
  createAddress: vi.fn(),
  setDefaultAddress: vi.fn(),
  deleteAddress: vi.fn(),
}));
vi.mock('../core/regionTree', () => ({ loadRegionTree: vi.fn() }));

const region = (id: string, nameZh: string, districts: RegionRecord[] = []): RegionRecord => ({
  id,
  parentId: '129',
  name: nameZh,
  nameZh,
  nameKo: nameZh,
  districts,
});
const tree = [
  region('1671', '和龙'),
  region('1674', '延吉', [{ ...region('45062', '河南区'), parentId: '1674' }]),
];
const address = (id: string, isDefault: boolean): ShippingAddress => ({
  id,
  name: 'n',
  phone: 'p',
  areaId: '1674',
  cityId: '1674',
  areaInfo: 'a',
  address: 's',
  isDefault,
});

function setup(confirmed = true) {
  const changed = vi.fn();
  const panel = effectScope().run(() =>
    useAddressManager(
      ref('zh-Hans'),
      (key) => key,
      changed,
      () => confirmed,
    ),
  )!;
  return { panel, changed };
}

beforeEach(() => {
  vi.mocked(loadRegionTree).mockReset().mockResolvedValue(tree);
  vi.mocked(loadAddresses)
    .mockReset()
    .mockResolvedValue([address('1', true), address('2', false)]);
  vi.mocked(createAddress).mockReset().mockResolvedValue();
  vi.mocked(setDefaultAddress).mockReset().mockResolvedValue();
  vi.mocked(deleteAddress).mockReset().mockResolvedValue();
});

describe('address manager', () => {
  it('reports every successful load through changed and sets the form region to Yanji', async () => {
    const { panel, changed } = setup();
    await panel.load();
    expect(changed).toHaveBeenCalledWith([address('1', true), address('2', false)]);
    expect(panel.regionId.value).toBe('1674');
    expect(panel.form).toMatchObject({
      cityId: '1674',
      areaId: '1674',
      areaInfo: '吉林 延边 延吉',
    });
    panel.chooseDistrict('45062');
    expect(panel.form.areaInfo).toBe('吉林 延边 延吉 河南区');
    panel.chooseRegion('1671');
    expect(panel.districtId.value).toBe('');
    expect(panel.form).toMatchObject({
      cityId: '1671',
      areaId: '1671',
      areaInfo: '吉林 延边 和龙',
    });
  });

  it('keeps the list and shows the load error when a load fails', async () => {
    const { panel, changed } = setup();
    await panel.load();
    vi.mocked(loadAddresses).mockRejectedValueOnce(new Error('down'));
    await panel.load();
    expect(panel.error.value).toBe('account.loadFailed');
    expect(panel.addresses.value).toHaveLength(2);
    expect(changed).toHaveBeenCalledTimes(1);
    expect(panel.busy.value).toBe(false);
  });

  it('saves, then empties and closes the form on Yanji and reloads', async () => {
    const { panel, changed } = setup();
    await panel.load();
    panel.toggleForm();
    panel.chooseRegion('1671');
    Object.assign(panel.form, { name: ' 金 ', phone: '138', address: '街', isDefault: true });
    await panel.save();
    expect(createAddress).toHaveBeenCalledWith(
      expect.objectContaining({ name: ' 金 ', cityId: '1671', areaId: '1671', isDefault: true }),
    );
    expect(panel.formOpen.value).toBe(false);
    expect(panel.form).toMatchObject({
      name: '',
      phone: '',
      address: '',
      isDefault: false,
      cityId: '1674',
    });
    expect(panel.regionId.value).toBe('1674');
    expect(panel.notice.value).toBe('account.addressSaved');
    expect(changed).toHaveBeenCalledTimes(2);
  });

  it('keeps the form when saving fails and ignores a form that cannot be saved', async () => {
    const { panel } = setup();
    await panel.load();
    await panel.save();
    expect(createAddress).not.toHaveBeenCalled();
    Object.assign(panel.form, { name: '金', phone: '138', address: '街' });
    vi.mocked(createAddress).mockRejectedValueOnce(new Error('x'));
    panel.toggleForm();
    await panel.save();
    expect(panel.error.value).toBe('account.saveFailed');
    expect(panel.form.name).toBe('金');
    expect(panel.formOpen.value).toBe(true);
    expect(panel.busy.value).toBe(false);
  });

  it('makes only a non-default address the default and reloads', async () => {
    const { panel, changed } = setup();
    await panel.load();
    await panel.makeDefault(address('1', true));
    expect(setDefaultAddress).not.toHaveBeenCalled();
    await panel.makeDefault(address('2', false));
    expect(setDefaultAddress).toHaveBeenCalledWith('2');
    expect(changed).toHaveBeenCalledTimes(2);
  });

  it.each([
    { confirmed: false, sent: 0 },
    { confirmed: true, sent: 1 },
  ])('deletes only when confirmed ($confirmed)', async ({ confirmed, sent }) => {
    const { panel } = setup(confirmed);
    await panel.load();
    await panel.remove(address('2', false));
    expect(deleteAddress).toHaveBeenCalledTimes(sent);
  });

  it('runs one change at a time', async () => {
    const { panel } = setup();
    await panel.load();
    let finish!: () => void;
    vi.mocked(setDefaultAddress).mockReturnValueOnce(new Promise<void>((ok) => (finish = ok)));
    const first = panel.makeDefault(address('2', false));
    await panel.remove(address('2', false));
    expect(deleteAddress).not.toHaveBeenCalled();
    finish();
    await first;
    expect(panel.busy.value).toBe(false);
  });

  it('shows the delete error and stays usable', async () => {
    const { panel } = setup();
    await panel.load();
    vi.mocked(deleteAddress).mockRejectedValueOnce(new Error('x'));
    await panel.remove(address('2', false));
    expect(panel.error.value).toBe('account.deleteFailed');
    expect(panel.busy.value).toBe(false);
  });
});
