// Vouchers held and templates that can be received.
import { parseNumber } from '../../core/text';
import { cleanLocalText, firstOf, idText, recordList } from '../memberRecords';

export interface VoucherEntry {
  id: string;
  title: string;
  storeName: string;
  amount: number;
  minimum: number;
  expiresAt: string;
}

export interface VoucherTemplate extends VoucherEntry {
  templateId: string;
  canReceive: boolean;
  receiveMessage: string;
}

export function buildHeldVouchers(list: unknown, locale: string): VoucherEntry[] {
  return recordList(list)
    .map((record) => ({
      id: idText(record.voucher_id),
      title: cleanLocalText(firstOf(record, 'voucher_title', 'voucher_t_title'), locale),
      storeName: cleanLocalText(record.store_name, locale),
      amount: parseNumber(firstOf(record, 'voucher_price', 'voucher_t_price')),
      minimum: parseNumber(firstOf(record, 'voucher_limit', 'voucher_t_limit')),
      expiresAt: idText(firstOf(record, 'voucher_end_date_text', 'voucher_end_date')),
    }))
    .filter((entry) => entry.id !== '');
}

export function buildVoucherTemplates(list: unknown, locale: string): VoucherTemplate[] {
  return recordList(list)
    .map((record) => {
      const templateId = idText(firstOf(record, 'voucher_t_id', 'id'));
      return {
        id: templateId,
        templateId,
        title: cleanLocalText(firstOf(record, 'voucher_t_title', 'title'), locale),
        storeName: cleanLocalText(firstOf(record, 'voucher_t_storename', 'store_name'), locale),
        amount: parseNumber(firstOf(record, 'voucher_t_price_text', 'voucher_t_price')),
        minimum: parseNumber(firstOf(record, 'voucher_t_limit_text', 'voucher_t_limit')),
        expiresAt: idText(record.voucher_t_end_date_text),
        canReceive: parseNumber(record.can_receive) === 1,
        receiveMessage: cleanLocalText(record.receive_message, locale),
      };
    })
    .filter((entry) => entry.templateId !== '');
}
