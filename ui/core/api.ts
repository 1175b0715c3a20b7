import { isInsideHost } from './hostBridge';
import { hostTransport } from './hostTransport';
import { browserTransport } from './transport';
import { unwrapEnvelope, unwrapPage } from './envelope';
import type { PageResult } from './envelope';
import { apiUrl, buildForm, buildJson, buildUpload } from './encoding';
import type { Params } from './encoding';

export { V1ApiError } from './envelope';
export type { PageResult } from './envelope';
export type { Params } from './encoding';

export const REQUEST_TIMEOUT_MS = 15_000;
export const UPLOAD_TIMEOUT_MS = 120_000;

let sessionToken = '';

export function setSessionToken(token: string | null | undefined): void {
  sessionToken = (token ?? '').trim();
}

export function getSessionToken(): string {
  return sessionToken;
}

export function clientKind(): 'windows' | 'macos' {
  const nav = typeof navigator === 'undefined' ? undefined : navigator;
  const text = `${nav?.platform ?? ''} ${nav?.userAgent ?? ''}`.toLowerCase();
  return text.includes('win') ? 'windows' : 'macos';
}

function headers(contentType?: string): Record<string, string> {
  const result: Record<string, string> = { Accept: 'application/json' };
  if (sessionToken) result.token = sessionToken;
  if (contentType) result['Content-Type'] = contentType;
  return result;
}

interface Exchange {
  method: 'GET' | 'POST';
  url: string;
  headers: Record<string, string>;
  body?: string | FormData;
  timeoutMs: number;
}

// The time limit covers the whole exchange, reading the body included.
async function exchange(spec: Exchange): Promise<unknown> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), spec.timeoutMs);
  try {
    const transport = isInsideHost() ? hostTransport : browserTransport;
    const reply = await transport({
      method: spec.method,
      url: spec.url,
      headers: spec.headers,
      body: spec.body,
      signal: controller.signal,
    });
    const text = await reply.text();
    if (reply.status < 200 || reply.status > 299 || text.trim().startsWith('<')) {
      throw new Error('INVALID_SERVER_RESPONSE');
    }
    try {
      return JSON.parse(text) as unknown;
    } catch {
      throw new Error('INVALID_SERVER_RESPONSE');
    }
  } finally {
    clearTimeout(timer);
  }
}

function get(module: string, action: string, query?: Params): Promise<unknown> {
  return exchange({
    method: 'GET',
    url: apiUrl(module, action, query),
    headers: headers(),
    timeoutMs: REQUEST_TIMEOUT_MS,
  });
}

function postForm(module: string, action: string, fields: Params | undefined, paged: boolean) {
  // Headers and body read the token now: a request started before a sign-out keeps it.
  return exchange({
    method: 'POST',
    url: apiUrl(module, action, paged ? fields : undefined),
    headers: headers('application/x-www-form-urlencoded'),
    body: buildForm(fields, sessionToken).toString(),
    timeoutMs: REQUEST_TIMEOUT_MS,
  });
}

export async function apiGet<T = unknown>(
  module: string,
  action: string,
  query?: Params,
): Promise<T> {
  return unwrapEnvelope<T>(await get(module, action, query));
}

export async function apiGetPage<T = unknown>(
  module: string,
  action: string,
  query?: Params,
): Promise<PageResult<T>> {
  return unwrapPage<T>(await get(module, action, query));
}

export async function apiPostForm<T = unknown>(
  module: string,
  action: string,
  fields?: Params,
): Promise<T> {
  return unwrapEnvelope<T>(await postForm(module, action, fields, false));
}

export async function apiPostFormPage<T = unknown>(
  module: string,
  action: string,
  fields?: Params,
): Promise<PageResult<T>> {
  return unwrapPage<T>(await postForm(module, action, fields, true));
}

export async function apiPostJson<T = unknown>(
  module: string,
  action: string,
  params?: unknown,
): Promise<T> {
  const reply = await exchange({
    method: 'POST',
    url: apiUrl(module, action),
    headers: headers('application/json'),
    body: buildJson(params, sessionToken),
    timeoutMs: REQUEST_TIMEOUT_MS,
  });
  return unwrapEnvelope<T>(reply);
}

export async function apiUpload<T = unknown>(
  module: string,
  action: string,
  file: File,
  fields?: Params,
): Promise<T> {
  // No Content-Type here: the multipart encoder sets it with its boundary.
  const reply = await exchange({
    method: 'POST',
    url: apiUrl(module, action),
    headers: headers(),
    body: buildUpload(file, fields, sessionToken),
    timeoutMs: UPLOAD_TIMEOUT_MS,
  });
  return unwrapEnvelope<T>(reply);
}
