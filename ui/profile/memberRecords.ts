// How the profile's views read the member's service data: lists, texts and days.
import { intlLocale } from '../core/format';
import { cleanText, parseNumber } from '../core/text';

export type ServiceRecord = Record<string, unknown>;

const HANGUL_SYLLABLE = /[\uAC00-\uD7A3]/;

function isObject(value: unknown): value is ServiceRecord {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** The object entries of a list, or the object values of an object, in order. */
export function recordList(value: unknown): ServiceRecord[] {
  if (Array.isArray(value)) return value.filter(isObject);
  if (isObject(value)) return Object.values(value).filter(isObject);
  return [];
}

/** Cleaned text; outside Korean a text that still holds Hangul gives the fallback, as does an empty one. */
export function cleanLocalText(value: unknown, locale: string, fallback = ''): string {
  const text = cleanText(value, locale);
  if (text === '') return fallback;
  if (locale !== 'ko' && HANGUL_SYLLABLE.test(text)) return fallback;
  return text;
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

function isPresent(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '' && value !== 0 && value !== false;
}

/** The first source that is present and neither empty, 0 nor false. */
export function firstOf(record: ServiceRecord, ...names: string[]): unknown {
  for (const name of names) if (isPresent(record[name])) return record[name];
  return undefined;
}

export function asObject(value: unknown): ServiceRecord {
  return isObject(value) ? value : {};
}

export function idText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value).trim();
}
