import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  V1ApiError,
  apiGet,
  apiGetPage,
  apiPostForm,
  apiPostFormPage,
  apiPostJson,
  apiUpload,
  clientKind,
  setSessionToken,
} from './api';
import { API_ROOT } from './config';

interface Sent {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
}

let sent: Sent[] = [];

function replyWith(body: string, status = 200) {
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      sent.push({
        url,
        method: init.method ?? 'GET',
        headers: init.headers as Record<string, string>,
        body: init.body,
      });
      return new Response(body, { status });
    }),
  );
}

function replyJson(value: unknown, status = 200) {
  replyWith(JSON.stringify(value), status);
}

async function failure(promise: Promise<unknown>): Promise<Error> {
  try {
    await promise;
  } catch (error) {
    return error as Error;
  }
  throw new Error('expected a failure');
}

beforeEach(() => {
  sent = [];
  setSessionToken('');
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('envelope', () => {
  it.each([
    ['numeric text code with an empty object', { code: '0', data: {} }, {}],
    ['the empty text as code', { code: '', data: [1] }, [1]],
    ['a list as data', { code: 0, data: [] }, []],
    ['false as data', { code: 0, data: false }, false],
  ])('succeeds: %s', async (_name, envelope, data) => {
    replyJson(envelope);
    await expect(apiGet('m', 'a')).resolves.toEqual(data);
  });

  it.each([
    ['data without code', { data: {} }, 'API_ERROR', 400],
    ['null code', { code: null, data: { error: 'nope' } }, 'nope', 400],
    ['code 0 and data null', { code: 0, data: null }, 'INVALID_SERVER_RESPONSE', 500],
    ['code 0 and no data', { code: 0 }, 'INVALID_SERVER_RESPONSE', 500],
    ['a service failure text', { code: 401, data: { error: '登录已过期' } }, '登录已过期', 401],
    ['a numeric text failure code', { code: '403', data: { error: '' } }, 'API_ERROR', 403],
    ['a failure whose data is not an object', { code: 2, data: 'x' }, 'API_ERROR', 2],
    ['a list instead of an object', [{ code: 0, data: {} }], 'INVALID_SERVER_RESPONSE', 500],
    ['a bare number', 0, 'INVALID_SERVER_RESPONSE', 500],
  ])('raises V1ApiError: %s', async (_name, envelope, message, code) => {
    replyJson(envelope);
    const error = await failure(apiGet('m', 'a'));
    expect(error).toBeInstanceOf(V1ApiError);
    expect(error.name).toBe('V1ApiError');
    expect(error.message).toBe(message);
    expect((error as V1ApiError).code).toBe(code);
  });

  it.each([
    ['status 500 with a JSON envelope', JSON.stringify({ code: 0, data: {} }), 500],
    ['an HTML page after white space', '  \n<html><body>502</body></html>', 200],
    ['a body that is not JSON', '{"code":0,', 200],
    ['an empty body', '', 200],
  ])('raises the plain INVALID_SERVER_RESPONSE: %s', async (_name, body, status) => {
    replyWith(body, status);
    const error = await failure(apiGet('m', 'a'));
    expect(error).not.toBeInstanceOf(V1ApiError);
    expect(error.message).toBe('INVALID_SERVER_RESPONSE');
  });

  it.each([
    [{ hasmore: true, page_total: 3 }, true, 3],
    [{ hasmore: '0', page_total: '2' }, true, 2],
    [{ hasmore: 1 }, true, 0],
    [{ hasmore: 0, page_total: 0 }, false, 0],
    [{ hasmore: '', page_total: '' }, false, 0],
    [{ hasmore: null }, false, 0],
    [{ hasmore: false, page_total: 'x' }, false, 0],
    [{}, false, 0],
  ])('reads the page fields of %j', async (fields, hasMore, pageTotal) => {
    replyJson({ code: 0, data: ['row'], ...fields });
    await expect(apiGetPage('m', 'a')).resolves.toEqual({ data: ['row'], hasMore, pageTotal });
  });
});

describe('encodings', () => {
  it('sends query parameters by their rules and no body on reads', async () => {
    replyJson({ code: 0, data: {} });
    await apiGet('used_home', 'list', {
      page: 0,
      keyword: '',
      flag: false,
      gone: null,
      missing: undefined,
      q: '延吉 a&b',
    });
    const [request] = sent;
    expect(request.method).toBe('GET');
    expect(request.url).toBe(
      `${API_ROOT}/used_home/list?page=0&flag=false&q=${encodeURIComponent('延吉')}+a%26b`,
    );
    expect(request.body).toBeUndefined();
    expect(request.headers).toEqual({ Accept: 'application/json' });
  });

  it('keeps a module or action holding "/" as one path segment', async () => {
    replyJson({ code: 0, data: {} });
    await apiGet('a/b', 'c d');
    expect(sent[0].url).toBe(`${API_ROOT}/a%2Fb/c%20d`);
  });

  it.each([
    ['', 'ra=1&phone=13800000001&empty=&zero=0', { Accept: 'application/json' }],
    [
      ' tok-1 ',
      'ra=1&key=tok-1&phone=13800000001&empty=&zero=0',
      { Accept: 'application/json', token: 'tok-1' },
    ],
  ])('encodes a form post with token %j', async (token, body, headers) => {
    setSessionToken(token);
    replyJson({ code: 0, data: { ok: 1 } });
    await apiPostForm('desktop_auth', 'send_sms', {
      phone: '13800000001',
      empty: '',
      gone: null,
      missing: undefined,
      zero: 0,
    });
    expect(sent[0]).toEqual({
      url: `${API_ROOT}/desktop_auth/send_sms`,
      method: 'POST',
      headers: { ...headers, 'Content-Type': 'application/x-www-form-urlencoded' },
      body,
    });
  });

  it('lets a field of the same name replace an earlier one in place', async () => {
    setSessionToken('tok');
    replyJson({ code: 0, data: {} });
    await apiPostForm('m', 'a', { first: 1, key: 'override', ra: 2 });
    expect(sent[0].body).toBe('ra=2&key=override&first=1');
  });

  it('repeats the fields of a paged form post as the query string', async () => {
    setSessionToken('tok');
    replyJson({ code: 0, data: [], hasmore: 1, page_total: 4 });
    const page = await apiPostFormPage('member_order', 'order_list', { page: 2, state: '' });
    expect(page).toEqual({ data: [], hasMore: true, pageTotal: 4 });
    expect(sent[0].url).toBe(`${API_ROOT}/member_order/order_list?page=2`);
    expect(sent[0].body).toBe('ra=1&key=tok&page=2&state=');
  });

  it.each([
    ['', { a: 1 }, { ra: 1, params: { a: 1 } }],
    ['tok', { a: 1 }, { ra: 1, params: { a: 1 }, key: 'tok' }],
    ['tok', undefined, { ra: 1, key: 'tok' }],
  ])('encodes a JSON post with token %j', async (token, params, body) => {
    setSessionToken(token);
    replyJson({ code: 0, data: {} });
    await apiPostJson('m', 'a', params);
    expect(JSON.parse(sent[0].body as string)).toEqual(body);
    expect(sent[0].headers['Content-Type']).toBe('application/json');
    expect(sent[0].headers.token).toBe(token || undefined);
  });

  it.each([
    [
      'IMG_01.JPG',
      'tok',
      ['ra', 'key', 'file', 'upload_file_name', 'upload_file_ext', 'kind'],
      'jpg',
    ],
    ['photo.tar.PNG', '', ['ra', 'file', 'upload_file_name', 'upload_file_ext', 'kind'], 'png'],
    ['README', '', ['ra', 'file', 'upload_file_name', 'upload_file_ext', 'kind'], 'readme'],
    ['trailing.', '', ['ra', 'file', 'upload_file_name', 'kind'], null],
  ])('encodes an upload of %s', async (name, token, names, ext) => {
    setSessionToken(token);
    replyJson({ code: 0, data: { url: 'https://img' } });
    const file = new File(['bytes'], name, { type: 'image/jpeg' });
    await apiUpload('upload', 'image', file, { kind: 'post', gone: null });
    const form = sent[0].body as FormData;
    expect([...form.keys()]).toEqual(names);
    expect(form.get('ra')).toBe('1');
    expect((form.get('file') as File).name).toBe(name);
    expect(form.get('upload_file_name')).toBe(name);
    expect(form.get('upload_file_ext')).toBe(ext);
    expect(form.get('kind')).toBe('post');
    // The multipart encoder sets the content type with its boundary.
    expect(sent[0].headers['Content-Type']).toBeUndefined();
  });
});

describe('time limits', () => {
  function hangUntilAborted() {
    vi.stubGlobal(
      'fetch',
      vi.fn(
        (_url: string, init: RequestInit) =>
          new Promise((_resolve, reject) => {
            init.signal?.addEventListener('abort', () =>
              reject(new DOMException('The operation was aborted.', 'AbortError')),
            );
          }),
      ),
    );
  }

  it.each([
    ['a read', () => apiGet('m', 'a'), 15_000],
    ['a form post', () => apiPostForm('m', 'a', {}), 15_000],
    ['a JSON post', () => apiPostJson('m', 'a', {}), 15_000],
    ['an upload', () => apiUpload('m', 'a', new File(['x'], 'a.png')), 120_000],
  ])('aborts %s after its limit', async (_name, start, limit) => {
    vi.useFakeTimers();
    hangUntilAborted();
    let settled = false;
    const outcome = start().then(
      () => 'resolved',
      (error: Error) => error.name,
    );
    void outcome.finally(() => (settled = true));
    await vi.advanceTimersByTimeAsync(limit - 1);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await expect(outcome).resolves.toBe('AbortError');
  });

  it('covers reading the body, not only the headers', async () => {
    vi.useFakeTimers();
    vi.stubGlobal(
      'fetch',
      vi.fn(async (_url: string, init: RequestInit) => ({
        status: 200,
        statusText: 'OK',
        url: '',
        headers: new Headers(),
        text: () =>
          new Promise((_resolve, reject) =>
            init.signal?.addEventListener('abort', () => reject(new Error('body aborted'))),
          ),
      })),
    );
    const outcome = apiGet('m', 'a').catch((error: Error) => error.message);
    await vi.advanceTimersByTimeAsync(15_000);
    await expect(outcome).resolves.toBe('body aborted');
  });
});

describe('client kind', () => {
  it.each([
    ['Win32', 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'windows'],
    ['MacIntel', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 'macos'],
    ['Linux x86_64', 'Mozilla/5.0 (X11; Linux x86_64)', 'macos'],
    ['', 'Mozilla/5.0 (Darwin) WINDOWS-like', 'windows'],
  ])('%s / %s is %s', (platform, userAgent, kind) => {
    vi.stubGlobal('navigator', { platform, userAgent });
    expect(clientKind()).toBe(kind);
  });
});
