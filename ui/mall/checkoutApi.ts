// The checkout's service calls, all form posts through the request layer.
import { apiPostForm } from '../core/api';
import { asRecord } from '../core/serviceRecord';
import {
  buildPlacedOrder,
  buildPreview,
  purchaseList,
  type CheckoutPreview,
  type PlacedOrder,
} from './checkoutRecords';
import type { CartLine } from './mallRecords';

function orderFields(lines: readonly CartLine[], direct: boolean, addressId: string) {
  return { ifcart: direct ? 0 : 1, cart_id: purchaseList(lines), address_id: addressId };
}

export async function previewOrder(
  lines: readonly CartLine[],
  direct: boolean,
  addressId: string,
): Promise<CheckoutPreview> {
  return buildPreview(
    await apiPostForm('member_buy', 'buy_step1', orderFields(lines, direct, addressId)),
  );
}

export async function submitOrder(
  lines: readonly CartLine[],
  direct: boolean,
  addressId: string,
  preview: CheckoutPreview,
): Promise<PlacedOrder> {
  const data = await apiPostForm('member_buy', 'buy_step2', {
    ...orderFields(lines, direct, addressId),
    vat_hash: preview.vatHash,
    offpay_hash: preview.offpayHash,
    offpay_hash_batch: preview.offpayHashBatch,
    pay_name: 'online',
    rpt: preview.rpt,
    voucher: preview.voucher.join(','),
    invoice_id: '',
    pay_message: '',
    pd_pay: '',
    rcb_pay: '',
    password: '',
    fcode: '',
  });
  const order = buildPlacedOrder(data, preview);
  if (!order.paySn) throw new Error('INVALID_SERVER_RESPONSE');
  return order;
}

export async function createPayment(paySn: string, locale: string): Promise<string> {
  const data = await apiPostForm('desktop_payment', 'create', { pay_sn: paySn, locale });
  const qr = asRecord(data).qr_content;
  if (typeof qr !== 'string' || qr.trim() === '') throw new Error('INVALID_SERVER_RESPONSE');
  return qr;
}

/** True when the order no longer waits for payment. */
export async function syncPaidOrder(paySn: string): Promise<boolean> {
  const data = asRecord(await apiPostForm('member_order', 'sync_paid_order', { pay_sn: paySn }));
  return data.changed === true || data.reason === 'not_pending';
}
