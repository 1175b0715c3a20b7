// The member's counters from the member_info object of member_index/index.
import { intlLocale } from '../core/format';
import { parseNumber } from '../core/text';
import { asObject, firstOf } from './memberRecords';

export interface MemberSummary {
  balance: number;
  points: number;
  vouchers: number;
  favorites: number;
  friends: number;
  pendingPayment: number;
  pendingShipment: number;
  pendingReceipt: number;
  pendingReview: number;
}

const SOURCES: Record<keyof MemberSummary, string[]> = {
  balance: ['available_predeposit', 'predeposit'],
  points: ['member_points', 'point'],
  vouchers: ['voucher', 'voucher_count'],
  favorites: ['favorites_all', 'favorites_goods'],
  friends: ['friend_count', 'friends_count'],
  pendingPayment: ['order_nopay_count'],
  pendingShipment: ['order_noship_count', 'order_nosend_count'],
  pendingReceipt: ['order_noreceipt_count'],
  pendingReview: ['order_noeval_count'],
};

export function buildMemberSummary(memberInfo: unknown): MemberSummary {
  const info = asObject(memberInfo);
  const summary = {} as MemberSummary;
  for (const [field, names] of Object.entries(SOURCES) as [keyof MemberSummary, string[]][]) {
    summary[field] = parseNumber(firstOf(info, ...names));
  }
  return summary;
}

/** The balance as yuan with the currency's two decimals. */
export function balanceText(amount: number, locale: string): string {
  return new Intl.NumberFormat(intlLocale(locale), { style: 'currency', currency: 'CNY' }).format(
    amount,
  );
}
