export class V1ApiError extends Error {
  readonly code: number;

  constructor(message: string, code = 400) {
    super(message);
    this.name = 'V1ApiError';
    this.code = code;
  }
}

export interface PageResult<T = unknown> {
  data: T;
  hasMore: boolean;
  pageTotal: number;
}

type Envelope = Record<string, unknown>;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// Missing or null is a failure (400); the empty text reads as 0; numeric texts count.
function envelopeCode(value: unknown): number {
  if (value === undefined || value === null) return 400;
  const code = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(code) ? code : 400;
}

function failureText(data: unknown): string {
  if (!isObject(data)) return 'API_ERROR';
  const error = data.error;
  if (error === undefined || error === null || error === '') return 'API_ERROR';
  return String(error);
}

function checkedEnvelope(value: unknown): Envelope {
  if (!isObject(value)) throw new V1ApiError('INVALID_SERVER_RESPONSE', 500);
  const code = envelopeCode(value.code);
  if (code !== 0) throw new V1ApiError(failureText(value.data), code);
  if (!Object.prototype.hasOwnProperty.call(value, 'data') || value.data === null) {
    throw new V1ApiError('INVALID_SERVER_RESPONSE', 500);
  }
  return value;
}

export function unwrapEnvelope<T = unknown>(value: unknown): T {
  return checkedEnvelope(value).data as T;
}

export function unwrapPage<T = unknown>(value: unknown): PageResult<T> {
  const envelope = checkedEnvelope(value);
  const more = envelope.hasmore;
  const total = Number(envelope.page_total);
  return {
    data: envelope.data as T,
    // The text "0" is a non-empty text and so counts as true.
    hasMore: more !== undefined && more !== null && more !== false && more !== 0 && more !== '',
    pageTotal: Number.isFinite(total) ? total : 0,
  };
}
