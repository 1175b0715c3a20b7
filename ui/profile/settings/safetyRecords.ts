// The member's safety lists as the settings page reads them: blocked users and filed reports.
import { cleanLocalText, firstOf, idText, recordList, type ServiceRecord } from '../memberRecords';
import { profileLabel } from '../profileLabels';
import { cleanName, parseNumber } from '../../core/text';

export interface BlockEntry {
  id: string;
  authorName: string;
  title: string;
  reason: string;
  date: string;
}

export interface ReportEntry {
  id: string;
  title: string;
  reason: string;
  state: string;
  date: string;
  reply: string;
}

function localText(record: ServiceRecord, locale: string, ...names: string[]): string {
  return cleanLocalText(firstOf(record, ...names), locale);
}

function plainText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

export function buildBlockEntry(record: ServiceRecord, locale: string): BlockEntry {
  return {
    id: idText(firstOf(record, 'block_id', 'id')),
    authorName: cleanName(firstOf(record, 'target_author_name', 'author_name'), locale),
    title: localText(record, locale, 'target_content_title', 'content_title'),
    reason: cleanLocalText(record.reason, locale),
    date: plainText(record.created_at_text),
  };
}

/** The state's label: 2 handled, 3 cancelled, anything else still in handling. */
export function reportStateLabel(state: unknown, locale: string): string {
  const value = parseNumber(state);
  if (value === 2) return profileLabel('reportHandled', locale);
  if (value === 3) return profileLabel('reportCancelled', locale);
  return profileLabel('reportPending', locale);
}

export function buildReportEntry(record: ServiceRecord, locale: string): ReportEntry {
  return {
    id: idText(record.inform_id),
    title: localText(record, locale, 'inform_items_name', 'inform_store_name'),
    reason: localText(record, locale, 'inform_subject_content', 'inform_content'),
    state: reportStateLabel(record.inform_state, locale),
    date: plainText(record.inform_datetime_text),
    reply: cleanLocalText(record.inform_handle_message, locale),
  };
}

/** Entries without an id are dropped. */
export function buildBlockList(value: unknown, locale: string): BlockEntry[] {
  return recordList(value)
    .map((record) => buildBlockEntry(record, locale))
    .filter((entry) => entry.id !== '');
}

export function buildReportList(value: unknown, locale: string): ReportEntry[] {
  return recordList(value)
    .map((record) => buildReportEntry(record, locale))
    .filter((entry) => entry.id !== '');
}
