import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiGet, apiPostForm, apiUpload, setSessionToken } from './api';
import { toBase64 } from './bytes';
import { INLINE_REQUEST_BODY_LIMIT, hostTransport } from './hostTransport';

type Call = [command: string, args: Record<string, unknown>];

// A stand-in for the host's bridge: records every call and answers from a script.
class FakeHost {
  calls: Call[] = [];
  status = 200;
  pieces: Uint8Array[] = [];
  // How the reply body comes: with the answer, through the bridge's reads, or from a path.
  bodyComes: 'inline' | 'reads' | 'path' = 'reads';
  onCancel: (() => void) | null = null;
  handlers: Record<string, (args: Record<string, unknown>) => Promise<unknown>> = {};

  constructor() {
    window.__VORLANE_HOST__ = {
      invoke: (command, args) => {
        this.calls.push([command, args as Record<string, unknown>]);
        if (command === 'http_fetch_cancel') this.onCancel?.();
        const handler = this.handlers[command] ?? ((a) => this.answer(command, a));
        return handler(args as Record<string, unknown>);
      },
    };
  }

  reply(text: string, pieceSize = 5) {
    const bytes = new TextEncoder().encode(text);
    this.pieces = [];
    for (let i = 0; i < bytes.length; i += pieceSize)
      this.pieces.push(bytes.subarray(i, i + pieceSize));
  }

  bodyBytes(): Uint8Array {
    const all = this.pieces.flatMap((piece) => Array.from(piece));
    return new Uint8Array(all);
  }

  sendAnswer(): Record<string, unknown> {
    const answer: Record<string, unknown> = {
      status: this.status,
      statusText: 'OK',
      url: 'https://x/final',
      headers: [],
      bodyRid: 8,
    };
    if (this.bodyComes === 'inline')
      answer.body = toBase64(new Uint8Array([...this.bodyBytes(), 1]));
    if (this.bodyComes === 'path') answer.bodyPath = '/.forward/reply';
    return answer;
  }

  private async answer(command: string, args: Record<string, unknown>): Promise<unknown> {
    switch (command) {
      case 'http_fetch':
        if (args.send) return this.sendAnswer();
        if (args.bodySize !== undefined) return { rid: 7, bodyPath: '/.forward/upload' };
        return 7;
      case 'http_fetch_send':
        return this.sendAnswer();
      case 'http_fetch_read_body': {
        const piece = this.pieces.shift();
        // The end answer carries bytes that must not be used.
        if (!piece) return toBase64(new Uint8Array([0x21, 0x21, 1]));
        return toBase64(new Uint8Array([...piece, 0]));
      }
      default:
        return null;
    }
  }

  commands(): string[] {
    return this.calls.map(([command]) => command);
  }
}

let host: FakeHost;

beforeEach(() => {
  host = new FakeHost();
  setSessionToken('');
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

interface PathCall {
  path: string;
  init: RequestInit | undefined;
}

// The web view's fetch of the host's body paths: records each call and answers from a script.
function stubPathFetch(answer: (call: PathCall) => Promise<unknown>): PathCall[] {
  const calls: PathCall[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn((path: string, init?: RequestInit) => {
      const call = { path, init };
      calls.push(call);
      return answer(call);
    }),
  );
  return calls;
}

function bytesResponse(bytes: Uint8Array, status = 200): unknown {
  return {
    ok: status >= 200 && status < 300,
    status,
    arrayBuffer: async () =>
      bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength),
  };
}

function hang(): Promise<never> {
  return new Promise(() => undefined);
}

describe('host transport', () => {
  it('forwards a form post and joins the body pieces up to the end marker', async () => {
    setSessionToken('tok');
    host.reply(JSON.stringify({ code: 0, data: { name: '金美兰 김서연' } }), 4);
    await expect(
      apiPostForm('desktop_auth', 'send_sms', { phone: '13800000001' }),
    ).resolves.toEqual({
      name: '金美兰 김서연',
    });
    const [create] = host.calls;
    expect(create[1]).toMatchObject({
      send: true,
      ticket: expect.any(Number),
      method: 'POST',
      url: expect.stringMatching(/\/v1\/desktop_auth\/send_sms$/),
      headers: [
        ['Accept', 'application/json'],
        ['token', 'tok'],
        ['Content-Type', 'application/x-www-form-urlencoded'],
      ],
    });
    expect(atob(create[1].body as string)).toBe('ra=1&key=tok&phone=13800000001');
    expect(host.commands().filter((c) => c === 'http_fetch_read_body').length).toBeGreaterThan(2);
    expect(host.commands()).not.toContain('http_fetch_cancel_body');
  });

  it('sends a read without a body', async () => {
    host.reply(JSON.stringify({ code: 0, data: [] }));
    await apiGet('m', 'a', { page: 1 });
    expect(host.calls[0][1]).toMatchObject({ method: 'GET', body: null });
  });

  it('encodes an upload itself and adds the multipart type after the set headers', async () => {
    host.reply(JSON.stringify({ code: 0, data: {} }));
    await apiUpload('m', 'up', new File(['PNGDATA'], 'IMG_01.JPG', { type: 'image/jpeg' }), {
      n: 1,
    });
    const args = host.calls[0][1];
    const headers = args.headers as [string, string][];
    expect(headers[0]).toEqual(['Accept', 'application/json']);
    const contentType = headers.find(([name]) => name === 'Content-Type')?.[1] ?? '';
    const boundary = /^multipart\/form-data; boundary=(.+)$/.exec(contentType)?.[1];
    expect(boundary).toBeTruthy();
    const body = atob(args.body as string);
    expect(body).toContain(
      `--${boundary}\r\nContent-Disposition: form-data; name="upload_file_ext"\r\n\r\njpg\r\n`,
    );
    expect(body).toContain(
      'name="file"; filename="IMG_01.JPG"\r\nContent-Type: image/jpeg\r\n\r\nPNGDATA\r\n',
    );
    expect(body.endsWith(`--${boundary}--\r\n`)).toBe(true);
  });

  it.each([101, 103, 204, 205, 304])('does not read a body for status %i', async (status) => {
    host.status = status;
    const reply = await hostTransport({
      method: 'GET',
      url: 'https://x/v1/m/a',
      headers: {},
      signal: new AbortController().signal,
    });
    await expect(reply.text()).resolves.toBe('');
    expect(host.commands()).toEqual(['http_fetch']);
  });

  it('treats a 204 reply as an invalid service response without reading', async () => {
    host.status = 204;
    await expect(apiGet('m', 'a')).rejects.toThrow('INVALID_SERVER_RESPONSE');
    expect(host.commands()).not.toContain('http_fetch_read_body');
  });

  it('carries the host status, status text, final address and headers', async () => {
    host.handlers.http_fetch = async () => ({
      status: 201,
      statusText: 'Created',
      url: 'https://x/after-redirect',
      headers: [['content-type', 'application/json']],
      bodyRid: 8,
    });
    const reply = await hostTransport({
      method: 'GET',
      url: 'https://x/before',
      headers: {},
      signal: new AbortController().signal,
    });
    expect(reply).toMatchObject({
      status: 201,
      statusText: 'Created',
      url: 'https://x/after-redirect',
      headers: [['content-type', 'application/json']],
    });
  });

  it('fails a failed read with its error and cancels the body', async () => {
    host.handlers.http_fetch_read_body = async () => {
      throw new Error('connection reset');
    };
    await expect(apiGet('m', 'a')).rejects.toThrow('connection reset');
    expect(host.calls.at(-1)).toEqual(['http_fetch_cancel_body', { rid: 8 }]);
  });

  it('fails at once when already aborted, without asking the host', async () => {
    const controller = new AbortController();
    controller.abort();
    await expect(
      hostTransport({ method: 'GET', url: 'https://x', headers: {}, signal: controller.signal }),
    ).rejects.toThrow('Request cancelled');
    expect(host.calls).toEqual([]);
  });

  it('cancels by its ticket an exchange aborted while it was being sent, and frees a late answer', async () => {
    const controller = new AbortController();
    let answer: (value: unknown) => void = () => undefined;
    host.handlers.http_fetch = () => new Promise((resolve) => (answer = resolve));
    const outcome = hostTransport({
      method: 'GET',
      url: 'https://x',
      headers: {},
      signal: controller.signal,
    });
    await vi.waitFor(() => expect(host.commands()).toEqual(['http_fetch']));
    controller.abort();
    await expect(outcome).rejects.toThrow('Request cancelled');
    const ticket = host.calls[0][1].ticket;
    expect(host.calls[1]).toEqual(['http_fetch_cancel', { ticket }]);
    answer(host.sendAnswer());
    await vi.waitFor(() =>
      expect(host.calls.at(-1)).toEqual(['http_fetch_cancel_body', { rid: 8 }]),
    );
  });

  it('gives every exchange a ticket of its own', async () => {
    host.reply('{"code":0,"data":1}');
    await apiGet('m', 'a');
    host.reply('{"code":0,"data":1}');
    await apiGet('m', 'b');
    const tickets = host.calls.filter(([c]) => c === 'http_fetch').map(([, a]) => a.ticket);
    expect(tickets[0]).not.toBe(tickets[1]);
  });

  it.each([
    ['sending', 'http_fetch', 'http_fetch_cancel'],
    ['reading the body', 'http_fetch_read_body', 'http_fetch_cancel_body'],
  ])(
    'ends with "Request cancelled" when the time limit runs out while %s',
    async (_when, stuck, cancel) => {
      vi.useFakeTimers();
      host.handlers[stuck] = hang;
      const outcome = apiGet('m', 'a').catch((error: Error) => error.message);
      await vi.advanceTimersByTimeAsync(15_000);
      await expect(outcome).resolves.toBe('Request cancelled');
      const [command, args] = host.calls.at(-1) ?? [];
      expect(command).toBe(cancel);
      if (cancel === 'http_fetch_cancel') expect(args).toEqual({ ticket: host.calls[0][1].ticket });
      else expect(args).toEqual({ rid: 8 });
    },
  );
});

describe('bodies as bytes', () => {
  const text = JSON.stringify({ code: 0, data: { title: '자전거 自行车' } });

  it('takes a body that came with the answer without asking the host again', async () => {
    host.bodyComes = 'inline';
    host.reply(text);
    await expect(apiGet('m', 'a')).resolves.toEqual({ title: '자전거 自行车' });
    expect(host.commands()).toEqual(['http_fetch']);
  });

  it('reads a large body from its path as bytes, not through the bridge', async () => {
    host.bodyComes = 'path';
    host.reply(text);
    const calls = stubPathFetch(async () => bytesResponse(host.bodyBytes()));
    await expect(apiGet('m', 'a')).resolves.toEqual({ title: '자전거 自行车' });
    expect(calls.map((c) => c.path)).toEqual(['/.forward/reply']);
    expect(host.commands()).toEqual(['http_fetch']);
  });

  it("fails a failed path read with the host's error text and frees the body", async () => {
    host.bodyComes = 'path';
    stubPathFetch(async () => {
      throw new TypeError('Load failed');
    });
    host.handlers.http_fetch_read_body = async () => {
      throw new Error('network error: connection reset');
    };
    await expect(apiGet('m', 'a')).rejects.toThrow('network error: connection reset');
    expect(host.calls.at(-1)).toEqual(['http_fetch_cancel_body', { rid: 8 }]);
  });

  it('reads through the bridge when the path refuses before a byte', async () => {
    host.bodyComes = 'path';
    host.reply(text);
    stubPathFetch(async () => bytesResponse(new Uint8Array(0), 404));
    await expect(apiGet('m', 'a')).resolves.toEqual({ title: '자전거 自行车' });
    expect(host.commands()).toContain('http_fetch_read_body');
  });

  it('ends with "Request cancelled" and frees the body when aborted during a path read', async () => {
    host.bodyComes = 'path';
    const controller = new AbortController();
    stubPathFetch(
      ({ init }) =>
        new Promise((_resolve, reject) =>
          init?.signal?.addEventListener('abort', () =>
            reject(new DOMException('aborted', 'AbortError')),
          ),
        ),
    );
    const reply = await hostTransport({
      method: 'GET',
      url: 'https://x/big',
      headers: {},
      signal: controller.signal,
    });
    const reading = reply.text();
    controller.abort();
    await expect(reading).rejects.toThrow('Request cancelled');
    expect(host.calls.at(-1)).toEqual(['http_fetch_cancel_body', { rid: 8 }]);
  });

  it('posts a large upload as bytes to its path while the send waits', async () => {
    host.reply(JSON.stringify({ code: 0, data: { id: 5 } }));
    const picture = new Uint8Array(INLINE_REQUEST_BODY_LIMIT + 1).map((_, i) => (i * 7) % 256);
    const calls = stubPathFetch(async () => bytesResponse(new Uint8Array(0)));
    await expect(
      apiUpload('m', 'up', new File([picture], 'IMG_01.JPG', { type: 'image/jpeg' }), {}),
    ).resolves.toEqual({ id: 5 });
    const [create, send] = host.calls;
    expect(create[0]).toBe('http_fetch');
    expect(create[1]).toMatchObject({ method: 'POST', body: null });
    expect(create[1].send).toBeUndefined();
    expect(send).toEqual(['http_fetch_send', { rid: 7, inline: true }]);
    expect(calls).toHaveLength(1);
    expect(calls[0].path).toBe('/.forward/upload');
    expect(calls[0].init?.method).toBe('POST');
    const posted = calls[0].init?.body as Uint8Array;
    expect(create[1].bodySize).toBe(posted.length);
    // The picture's bytes are in the posted body unchanged.
    const start = posted.findIndex(
      (_, i) =>
        posted[i] === picture[0] &&
        posted[i + 1] === picture[1] &&
        posted[i + 2] === picture[2] &&
        posted[i + 3] === picture[3],
    );
    expect(Array.from(posted.subarray(start, start + picture.length))).toEqual(Array.from(picture));
  });

  it('fails an upload whose path refused the body, and cancels it', async () => {
    host.reply('{"code":0,"data":1}');
    host.handlers.http_fetch_send = () =>
      new Promise(
        (_resolve, reject) => (host.onCancel = () => reject(new Error('Request cancelled'))),
      );
    stubPathFetch(async () => bytesResponse(new Uint8Array(0), 404));
    const body = 'x'.repeat(INLINE_REQUEST_BODY_LIMIT + 1);
    await expect(
      hostTransport({
        method: 'POST',
        url: 'https://x/up',
        headers: {},
        body,
        signal: new AbortController().signal,
      }),
    ).rejects.toThrow('network error: the body was refused (404)');
    expect(host.commands()).toContain('http_fetch_cancel');
  });

  it('sends a large body as base64 when the host takes none through paths', async () => {
    host.reply('{"code":0,"data":1}');
    host.handlers.http_fetch = async (args) => {
      if (args.bodySize !== undefined) throw new Error('bodies are not taken through paths here');
      return host.sendAnswer();
    };
    const body = 'y'.repeat(INLINE_REQUEST_BODY_LIMIT + 1);
    const reply = await hostTransport({
      method: 'POST',
      url: 'https://x/up',
      headers: {},
      body,
      signal: new AbortController().signal,
    });
    await reply.text();
    const last = host.calls.filter(([c]) => c === 'http_fetch').at(-1)?.[1];
    expect(atob(last?.body as string)).toBe(body);
  });
});

describe('body piece decoding', () => {
  const binary = Uint8Array.from({ length: 256 * 3 + 2 }, (_, i) => (i * 37) % 256);

  it.each([0, 1, 2, 3, 4, binary.length])('decodes %i bytes of every value', async (length) => {
    const { decodeBase64 } = await import('./hostTransport');
    const bytes = binary.subarray(0, length);
    expect(Array.from(decodeBase64(toBase64(bytes)))).toEqual(Array.from(bytes));
  });

  it("uses the engine's own decoder where there is one", async () => {
    const native = vi.fn((_text: string) => new Uint8Array([9]));
    vi.stubGlobal('Uint8Array', Object.assign(class extends Uint8Array {}, { fromBase64: native }));
    vi.resetModules();
    try {
      const { decodeBase64 } = await import('./hostTransport');
      expect(Array.from(decodeBase64('CQ=='))).toEqual([9]);
      expect(native).toHaveBeenCalledWith('CQ==');
    } finally {
      vi.unstubAllGlobals();
      vi.resetModules();
    }
  });

  it("encodes with the engine's own encoder where there is one", async () => {
    const native = vi.fn(function (this: Uint8Array) {
      return `native:${this.length}`;
    });
    class WithEncoder extends Uint8Array {}
    Object.defineProperty(WithEncoder.prototype, 'toBase64', { value: native });
    vi.stubGlobal('Uint8Array', WithEncoder);
    vi.resetModules();
    try {
      const { encodeBase64 } = await import('./hostTransport');
      expect(encodeBase64(new Uint8Array([1, 2, 3]))).toBe('native:3');
    } finally {
      vi.unstubAllGlobals();
      vi.resetModules();
    }
    const { encodeBase64 } = await import('./hostTransport');
    expect(encodeBase64(binary)).toBe(toBase64(binary));
  });

  it('reads a large body sent in one piece unchanged', async () => {
    const withMarker = new Uint8Array((256 << 10) + 1).map((_, i) => 32 + ((i * 31) % 95));
    withMarker[withMarker.length - 1] = 0;
    const big = withMarker.subarray(0, -1);
    host.handlers.http_fetch_read_body = vi
      .fn()
      .mockResolvedValueOnce(toBase64(withMarker))
      .mockResolvedValueOnce(toBase64(new Uint8Array([1])));
    const reply = await hostTransport({
      method: 'GET',
      url: 'https://x/big',
      headers: {},
      signal: new AbortController().signal,
    });
    expect(await reply.text()).toBe(new TextDecoder().decode(big));
  });
});
