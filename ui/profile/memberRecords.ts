// How the profile's views read the member's service data: lists, texts and days.
import { intlLocale } from '../core/format';
import type { ServiceRecord } from '../core/serviceRecord';
import { cleanText, parseNumber } from '../core/text';

export {
  asRecord as asObject,
  firstPresent as firstOf,
  idText,
  type ServiceRecord,
} from '../core/serviceRecord';

function isObject(value: unknown): value is ServiceRecord {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** The object entries of a list, or the object values of an object, in order. */
export function recordList(value: unknown): ServiceRecord[] {
  if (Array.isArray(value)) return value.filter(isObject);
  if (isObject(value)) return Object.values(value).filter(isObject);
  return [];
}

/** Cleaned text, or the fallback when nothing is left. */
export function cleanLocalText(value: unknown, locale: string, fallback = ''): string {
  return cleanText(value, locale) || fallback;
}

/** Seconds since the epoch as a local date; empty for 0 or no number. */
export function formatDay(seconds: unknown, locale: string): string {
  const value = parseNumber(seconds);
  if (!value) return '';
  return new Intl.DateTimeFormat(intlLocale(locale), {
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
  }).format(new Date(value * 1000));
}
