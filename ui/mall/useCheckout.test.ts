import { beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, nextTick, reactive, ref } from 'vue';
import { deferred } from '../core/deferred';
import { renderQrImage } from '../core/qrImage';
import { loadAddresses } from './addressApi';
import type { ShippingAddress } from './addressRecords';
import { createPayment, previewOrder, submitOrder, syncPaidOrder } from './checkoutApi';
import { buildPreview, type CheckoutPreview } from './checkoutRecords';
import type { CartLine } from './mallRecords';
import { useCheckout, type CheckoutInput } from './useCheckout';

vi.mock('./addressApi', () => ({ loadAddresses: vi.fn() }));
vi.mock('./checkoutApi', () => ({
  previewOrder: vi.fn(),
  submitOrder: vi.fn(),
  createPayment: vi.fn(),
  syncPaidOrder: vi.fn(),
}));
vi.mock('../core/qrImage', () => ({ renderQrImage: vi.fn() }));

const address = (id: string, isDefault = false): ShippingAddress => ({
  id,
  name: 'n',
  phone: 'p',
  areaId: '1674',
  cityId: '1674',
  areaInfo: 'a',
  address: 's',
  isDefault,
});
const line: CartLine = {
  id: '15',
  productId: '5001',
  title: 't',
  image: '',
  price: 10,
  quantity: 2,
  storeName: 's',
};
const preview = (amount: string) => buildPreview({ order_amount: amount, vat_hash: 'h' });

function setup(overrides: Partial<CheckoutInput> = {}) {
  const input = reactive<CheckoutInput>({
    open: false,
    cart: [line],
    paySn: '',
    amount: 20,
    direct: false,
    ...overrides,
  });
  const completed = vi.fn();
  const checkout = effectScope().run(() =>
    useCheckout(input, ref('zh-Hans'), (k) => k, completed),
  )!;
  return { input, checkout, completed };
}

async function settle() {
  for (let i = 0; i < 5; i++) await nextTick();
  await new Promise((done) => setTimeout(done, 0));
}

beforeEach(() => {
  vi.mocked(loadAddresses)
    .mockReset()
    .mockResolvedValue([address('1'), address('2', true)]);
  vi.mocked(previewOrder).mockReset().mockResolvedValue(preview('25'));
  vi.mocked(submitOrder)
    .mockReset()
    .mockResolvedValue({ orderId: '1', orderSn: '2', paySn: '800', amount: 25 });
  vi.mocked(createPayment).mockReset().mockResolvedValue('vorlane://pay?pay_sn=800&token=t');
  vi.mocked(syncPaidOrder).mockReset().mockResolvedValue(false);
  vi.mocked(renderQrImage).mockReset().mockResolvedValue('data:image/png;base64,AA');
});

describe('checkout dialog', () => {
  it('chooses the default address and previews on opening', async () => {
    const { input, checkout } = setup();
    input.open = true;
    await settle();
    expect(checkout.addressId.value).toBe('2');
    expect(previewOrder).toHaveBeenCalledWith([line], false, '2');
    expect(checkout.preview.value?.amount).toBe(25);
    expect(checkout.busy.value).toBe(false);
  });

  it.each([
    {
      name: 'no address',
      addresses: [] as ShippingAddress[],
      fails: false,
      text: 'mall.checkoutNoAddress',
    },
    { name: 'a failed load', addresses: [], fails: true, text: 'mall.checkoutAddressError' },
  ])('shows $name', async ({ addresses, fails, text }) => {
    if (fails) vi.mocked(loadAddresses).mockRejectedValueOnce(new Error('x'));
    else vi.mocked(loadAddresses).mockResolvedValueOnce(addresses);
    const { input, checkout } = setup();
    input.open = true;
    await settle();
    expect(checkout.error.value).toBe(text);
    expect(previewOrder).not.toHaveBeenCalled();
  });

  it.each([
    { name: 'a failed load', fails: true, text: 'mall.checkoutAddressError' },
    { name: 'no address', fails: false, text: 'mall.checkoutNoAddress' },
  ])('reopening after a run starts from nothing: $name', async ({ fails, text }) => {
    const { input, checkout } = setup();
    input.open = true;
    await settle();
    expect(checkout.preview.value).not.toBeNull();
    input.open = false;
    await settle();
    if (fails) vi.mocked(loadAddresses).mockRejectedValueOnce(new Error('x'));
    else vi.mocked(loadAddresses).mockResolvedValueOnce([]);
    input.open = true;
    await settle();
    expect(checkout.addresses.value).toEqual([]);
    expect(checkout.addressId.value).toBe('');
    expect(checkout.preview.value).toBeNull();
    expect(checkout.error.value).toBe(text);
    expect(previewOrder).toHaveBeenCalledTimes(1);
  });

  it('takes the first address added through the manager and previews without the loading state', async () => {
    vi.mocked(loadAddresses).mockResolvedValueOnce([]);
    const { input, checkout } = setup();
    input.open = true;
    await settle();
    checkout.addressesChanged([address('9')]);
    expect(checkout.error.value).toBe('');
    expect(checkout.busy.value).toBe(false);
    await settle();
    expect(checkout.addressId.value).toBe('9');
    expect(checkout.preview.value).not.toBeNull();
  });

  it('drops a preview that arrives for an address no longer chosen', async () => {
    const { input, checkout } = setup();
    input.open = true;
    await settle();
    const late = deferred<CheckoutPreview>();
    vi.mocked(previewOrder).mockReturnValueOnce(late.promise).mockResolvedValueOnce(preview('40'));
    checkout.chooseAddress('1');
    checkout.chooseAddress('2');
    await settle();
    late.resolve(preview('99'));
    await settle();
    expect(checkout.preview.value?.amount).toBe(40);
  });

  it('places once, then shows the QR code of the new pay serial', async () => {
    const { input, checkout } = setup();
    input.open = true;
    await settle();
    const placing = checkout.placeOrder();
    void checkout.placeOrder();
    await placing;
    await settle();
    expect(submitOrder).toHaveBeenCalledTimes(1);
    expect(checkout.step.value).toBe('payment');
    expect(createPayment).toHaveBeenCalledWith('800', 'zh-Hans');
    expect(renderQrImage).toHaveBeenCalledWith('vorlane://pay?pay_sn=800&token=t', 230);
    expect(checkout.qrImage.value).toMatch(/^data:image/);
    expect(checkout.payAmount.value).toBe(25);
  });

  it('stays in review with the submit error when placing fails', async () => {
    vi.mocked(submitOrder).mockRejectedValueOnce(new Error('stock'));
    const { input, checkout } = setup();
    input.open = true;
    await settle();
    await checkout.placeOrder();
    expect(checkout.step.value).toBe('review');
    expect(checkout.error.value).toBe('mall.checkoutSubmitError');
    expect(checkout.placing.value).toBe(false);
  });

  it('goes straight to payment with a pay serial and shows the create error without a QR code', async () => {
    vi.mocked(createPayment).mockRejectedValueOnce(new Error('INVALID_SERVER_RESPONSE'));
    const { input, checkout } = setup({ paySn: '700', cart: [], amount: 88 });
    input.open = true;
    await settle();
    expect(loadAddresses).not.toHaveBeenCalled();
    expect(checkout.step.value).toBe('payment');
    expect(checkout.error.value).toBe('mall.paymentCreateError');
    expect(checkout.qrImage.value).toBe('');
    expect(checkout.payAmount.value).toBe(88);
  });

  it.each([
    { paid: false, fails: false, step: 'payment', error: 'mall.paymentPending', done: 0 },
    { paid: false, fails: true, step: 'payment', error: 'mall.paymentPending', done: 0 },
    { paid: true, fails: false, step: 'complete', error: '', done: 1 },
  ])(
    'a check that reports paid=$paid (failure $fails)',
    async ({ paid, fails, step, error, done }) => {
      if (fails) vi.mocked(syncPaidOrder).mockRejectedValueOnce(new Error('x'));
      else vi.mocked(syncPaidOrder).mockResolvedValueOnce(paid);
      const { input, checkout, completed } = setup({ paySn: '700' });
      input.open = true;
      await settle();
      await checkout.checkPayment();
      expect(syncPaidOrder).toHaveBeenCalledWith('700');
      expect(checkout.step.value).toBe(step);
      expect(checkout.error.value).toBe(error);
      expect(completed).toHaveBeenCalledTimes(done);
    },
  );
});
