// The checkout's records: the purchase list sent to the service and the replies it reads back.
import { parseNumber } from '../core/text';
import { asRecord, firstPresent, idText, type ServiceRecord } from '../core/serviceRecord';
import type { CartLine } from './mallRecords';

export interface CheckoutPreview {
  amount: number;
  shippingFee: number;
  discount: number;
  vatHash: string;
  offpayHash: string;
  offpayHashBatch: string;
  voucher: string[];
  rpt: string;
}

export interface PlacedOrder {
  orderId: string;
  orderSn: string;
  paySn: string;
  amount: number;
}

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

/** Only the digits and the decimal point of a price. */
export function priceDigits(value: unknown): string {
  return text(value).replace(/[^\d.]/g, '');
}

/** "id|qty,…" with every quantity raised to at least 1. */
export function purchaseList(lines: readonly CartLine[]): string {
  return lines
    .map((line) => `${Number(line.id)}|${Math.max(1, Math.trunc(line.quantity) || 0)}`)
    .join(',');
}

interface StoreVoucher {
  templateId: string;
  storeId: string;
  price: string;
}

function storeVouchers(storeCartList: unknown): StoreVoucher[] {
  return Object.entries(asRecord(storeCartList)).flatMap(([storeId, entry]) => {
    const info = asRecord(asRecord(entry).store_voucher_info);
    const templateId = text(info.voucher_t_id).trim();
    const price = priceDigits(info.voucher_price);
    return templateId && price ? [{ templateId, storeId, price }] : [];
  });
}

export function voucherEntries(storeCartList: unknown): string[] {
  return storeVouchers(storeCartList).map((v) => `${v.templateId}|${v.storeId}|${v.price}`);
}

// The service takes store vouchers off order_amount as it does the red packet, so both count.
function discountOf(data: ServiceRecord): number {
  const vouchers = storeVouchers(data.store_cart_list);
  const redPacket = parseNumber(priceDigits(asRecord(data.rpt_info).rpacket_price));
  return vouchers.reduce((sum, voucher) => sum + parseNumber(voucher.price), redPacket);
}

export function redPacketEntry(rptInfo: unknown): string {
  const info = asRecord(rptInfo);
  const templateId = text(info.rpacket_t_id).trim();
  const price = priceDigits(info.rpacket_price);
  return templateId && price ? `${templateId}|${price}` : '';
}

export function buildPreview(source: unknown): CheckoutPreview {
  const data = asRecord(source);
  const address = asRecord(data.address_api);
  return {
    amount: parseNumber(data.order_amount),
    shippingFee: parseNumber(firstPresent(data, 'shipping_fee_total', 'freight_total')),
    discount: discountOf(data),
    vatHash: text(data.vat_hash),
    offpayHash: text(address.offpay_hash),
    offpayHashBatch: text(address.offpay_hash_batch),
    voucher: voucherEntries(data.store_cart_list),
    rpt: redPacketEntry(data.rpt_info),
  };
}

/** The goods amount the summary shows: total less shipping plus the discount, not below 0. */
export function goodsAmount(preview: CheckoutPreview): number {
  return Math.max(0, preview.amount - preview.shippingFee + preview.discount);
}

export function buildPlacedOrder(source: unknown, preview: CheckoutPreview | null): PlacedOrder {
  const data = asRecord(source);
  return {
    orderId: idText(data.order_id),
    orderSn: idText(data.order_sn),
    paySn: idText(data.pay_sn),
    amount:
      parseNumber(firstPresent(data, 'pay_amount', 'real_pay_amount')) || (preview?.amount ?? 0),
  };
}
