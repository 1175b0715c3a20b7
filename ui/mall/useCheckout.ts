import { computed, ref, watch, type Ref } from 'vue';
import { renderQrImage } from '../core/qrImage';
import { loadAddresses } from './addressApi';
import type { ShippingAddress } from './addressRecords';
import { createPayment, previewOrder, submitOrder, syncPaidOrder } from './checkoutApi';
import type { CheckoutPreview, PlacedOrder } from './checkoutRecords';
import type { CartLine } from './mallRecords';

export const PAYMENT_QR_WIDTH = 230;

export type CheckoutStep = 'review' | 'payment' | 'complete';

export interface CheckoutInput {
  open: boolean;
  cart: CartLine[];
  paySn: string;
  amount: number;
  direct: boolean;
}

type Translate = (key: string) => string;

function chooseFrom(list: readonly ShippingAddress[]): string {
  return (list.find((address) => address.isDefault) ?? list[0])?.id ?? '';
}

/** The dialog's three steps: review with the service's figures, payment by QR code, complete. */
export function useCheckout(
  input: CheckoutInput,
  locale: Ref<string>,
  t: Translate,
  completed: () => void,
) {
  const step = ref<CheckoutStep>('review');
  const addresses = ref<ShippingAddress[]>([]);
  const addressId = ref('');
  const preview = ref<CheckoutPreview | null>(null);
  const order = ref<PlacedOrder | null>(null);
  const qrContent = ref('');
  const qrImage = ref('');
  const busy = ref(false);
  const placing = ref(false);
  const error = ref('');
  const managerShown = ref(false);
  // Raised by every opening: replies of an earlier run are dropped.
  let run = 0;

  const payAmount = computed(
    () => order.value?.amount || input.amount || preview.value?.amount || 0,
  );
  const paySn = computed(() => order.value?.paySn || input.paySn);

  async function computePreview(showBusy: boolean) {
    const chosen = addressId.value;
    if (!chosen || input.cart.length === 0) return;
    const current = run;
    if (showBusy) busy.value = true;
    error.value = '';
    try {
      const result = await previewOrder(input.cart, input.direct, chosen);
      // A preview for an address that is no longer chosen belongs to nothing shown.
      if (current === run && chosen === addressId.value) preview.value = result;
    } catch {
      if (current === run && chosen === addressId.value)
        error.value = t('mall.checkoutPreviewError');
    } finally {
      if (showBusy && current === run) busy.value = false;
    }
  }

  async function startPayment(serial: string) {
    const current = run;
    step.value = 'payment';
    busy.value = true;
    error.value = '';
    qrContent.value = '';
    qrImage.value = '';
    try {
      const content = await createPayment(serial, locale.value);
      const image = await renderQrImage(content, PAYMENT_QR_WIDTH);
      if (current !== run) return;
      qrContent.value = content;
      qrImage.value = image;
    } catch {
      if (current === run) error.value = t('mall.paymentCreateError');
    } finally {
      if (current === run) busy.value = false;
    }
  }

  async function opened() {
    const current = ++run;
    step.value = 'review';
    addresses.value = [];
    addressId.value = '';
    preview.value = null;
    order.value = null;
    qrContent.value = '';
    qrImage.value = '';
    error.value = '';
    managerShown.value = false;
    placing.value = false;
    if (input.paySn) {
      await startPayment(input.paySn);
      return;
    }
    busy.value = true;
    try {
      const list = await loadAddresses(locale.value);
      if (current !== run) return;
      addresses.value = list;
      addressId.value = chooseFrom(list);
      if (!addressId.value) error.value = t('mall.checkoutNoAddress');
    } catch {
      if (current === run) error.value = t('mall.checkoutAddressError');
    } finally {
      if (current === run) busy.value = false;
    }
    if (current === run && addressId.value) await computePreview(true);
  }

  function chooseAddress(id: string) {
    addressId.value = id;
    void computePreview(true);
  }

  function addressesChanged(list: ShippingAddress[]) {
    addresses.value = list;
    if (list.length) error.value = '';
    if (!list.some((address) => address.id === addressId.value)) addressId.value = chooseFrom(list);
    if (addressId.value && input.cart.length) void computePreview(false);
  }

  async function placeOrder() {
    if (!preview.value || !addressId.value || placing.value) return;
    const current = run;
    placing.value = true;
    error.value = '';
    let placed: PlacedOrder;
    try {
      placed = await submitOrder(input.cart, input.direct, addressId.value, preview.value);
    } catch {
      if (current === run) {
        error.value = t('mall.checkoutSubmitError');
        placing.value = false;
      }
      return;
    }
    if (current !== run) return;
    order.value = placed;
    placing.value = false;
    await startPayment(placed.paySn);
  }

  async function checkPayment() {
    const serial = paySn.value;
    if (!serial || busy.value) return;
    const current = run;
    busy.value = true;
    error.value = '';
    try {
      const paid = await syncPaidOrder(serial);
      if (current !== run) return;
      if (paid) {
        step.value = 'complete';
        completed();
      } else {
        error.value = t('mall.paymentPending');
      }
    } catch {
      if (current === run) error.value = t('mall.paymentPending');
    } finally {
      if (current === run) busy.value = false;
    }
  }

  watch(
    () => input.open,
    (open) => {
      if (open) void opened();
      else run++;
    },
    { immediate: true },
  );

  return {
    step,
    addresses,
    addressId,
    preview,
    order,
    qrContent,
    qrImage,
    busy,
    placing,
    error,
    managerShown,
    payAmount,
    paySn,
    chooseAddress,
    addressesChanged,
    placeOrder,
    checkPayment,
  };
}
