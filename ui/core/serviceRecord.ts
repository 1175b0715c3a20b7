// Lenient readers of the service's replies: a field list is tried in order, a missing list is empty,
// ids are text.
export type ServiceRecord = Record<string, unknown>;

const IMAGE_SIZE_FIELDS = [
  '_big',
  'levelD',
  'bimg',
  '_mid',
  'levelC',
  'mimg',
  '_small',
  'levelB',
  'simg',
] as const;

export function asRecord(value: unknown): ServiceRecord {
  return value !== null && typeof value === 'object' && !Array.isArray(value)
    ? (value as ServiceRecord)
    : {};
}

export function asList(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

function isPresent(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '' && value !== 0 && value !== false;
}

/** The first field that is present and neither empty, 0 nor false. */
export function firstPresent(record: ServiceRecord, ...names: string[]): unknown {
  for (const name of names) if (isPresent(record[name])) return record[name];
  return undefined;
}

export function idText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value).trim();
}

export function urlText(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

export function itemImageUrl(entry: unknown): string {
  if (typeof entry === 'string') return entry.trim();
  if (entry === null || typeof entry !== 'object' || Array.isArray(entry)) return '';
  const record = entry as ServiceRecord;
  for (const field of IMAGE_SIZE_FIELDS) {
    const url = urlText(record[field]);
    if (url) return url;
  }
  return '';
}

export function uniqueImages(urls: readonly string[]): string[] {
  return [...new Set(urls.filter((url) => url !== ''))];
}
