// Balance and points ledger lines, and the points earning rules.
import { parseNumber } from '../../core/text';
import {
  asObject,
  cleanLocalText,
  firstOf,
  idText,
  recordList,
  type ServiceRecord,
} from '../memberRecords';
import { balanceTypeLabel, pointStageLabel } from './toolLabels';

export interface LedgerEntry {
  id: string;
  date: string;
  title: string;
  description: string;
  value: number;
  positive: boolean;
}

export interface PointsRule {
  registration: number;
  login: number;
  review: number;
  orderRate: number;
}

// Money leaving the balance even when the service sends it unsigned.
const OUTGOING = new Set(['cash_apply', 'cash_pay', 'order_pay', 'order_freeze']);

function text(value: unknown): string {
  return idText(value);
}

function balanceEntry(
  entry: ServiceRecord,
  index: number,
  groupKey: string,
  groupDate: string,
  locale: string,
): LedgerEntry {
  const type = text(firstOf(entry, 'lg_type', 'type')) || 'other';
  const amount = parseNumber(
    firstOf(entry, 'lg_av_amount', 'available_amount', 'pdr_amount', 'pdc_amount'),
  );
  const title = balanceTypeLabel(type, locale);
  const plus = entry.plus;
  return {
    id: text(firstOf(entry, 'lg_id', 'id')) || `${groupKey}-${index}`,
    date:
      text(firstOf(entry, 'lg_add_time_text', 'add_time_text', 'pdr_add_time_text')) || groupDate,
    title,
    description: cleanLocalText(firstOf(entry, 'lg_desc', 'description'), locale, title),
    value: Math.abs(amount),
    positive:
      plus === true || parseNumber(plus) === 1 || (amount > 0 && !OUTGOING.has(type.toLowerCase())),
  };
}

/** The lines of a balance page: day groups, each with its list, taken in order. */
export function buildBalanceEntries(groups: unknown, page: number, locale: string): LedgerEntry[] {
  return recordList(groups).flatMap((group) => {
    const date = text(group.date);
    return recordList(group.list).map((entry, index) =>
      balanceEntry(entry, index, date || String(page), date, locale),
    );
  });
}

function pointsDescription(entry: ServiceRecord, locale: string, title: string): string {
  // A Korean reader gets the Korean text first; the Chinese one is never filtered out there.
  const names =
    locale === 'ko'
      ? ['pl_desc_ko', 'pl_desc_zh', 'pl_desc', 'stagetext']
      : ['pl_desc_zh', 'pl_desc', 'stagetext'];
  return cleanLocalText(firstOf(entry, ...names), locale, title);
}

/** The lines of a points page, from its log list. */
export function buildPointsEntries(list: unknown, page: number, locale: string): LedgerEntry[] {
  return recordList(list).map((entry, index) => {
    const stage = text(firstOf(entry, 'pl_stage', 'stage')) || 'other';
    const points = parseNumber(firstOf(entry, 'pl_points', 'points', 'value'));
    const title = pointStageLabel(stage, locale);
    return {
      id: text(firstOf(entry, 'pl_id', 'id')) || `${page}-${index}`,
      date: text(firstOf(entry, 'pl_addtime_text', 'add_time_text', 'created_at')),
      title,
      description: pointsDescription(entry, locale, title),
      value: Math.abs(points),
      positive: points >= 0,
    };
  });
}

export function buildPointsRule(rules: unknown): PointsRule {
  const record = asObject(rules);
  return {
    registration: parseNumber(record.points_reg),
    login: parseNumber(record.points_login),
    review: parseNumber(record.points_comments),
    orderRate: parseNumber(record.points_orderrate),
  };
}

/** "+" or "-" before a ledger value. */
export function ledgerSign(entry: LedgerEntry): string {
  return entry.positive ? '+' : '-';
}
