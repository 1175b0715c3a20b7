import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiGet, apiPostForm, apiUpload, setSessionToken } from './api';
import { toBase64 } from './bytes';
import { hostTransport } from './hostTransport';

type Call = [command: string, args: Record<string, unknown>];

// A stand-in for the host's bridge: records every call and answers from a script.
class FakeHost {
  calls: Call[] = [];
  status = 200;
  pieces: Uint8Array[] = [];
  handlers: Record<string, (args: Record<string, unknown>) => Promise<unknown>> = {};

  constructor() {
    window.__VORLANE_HOST__ = {
      invoke: (command, args) => {
        this.calls.push([command, args as Record<string, unknown>]);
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

  private async answer(command: string, _args: Record<string, unknown>): Promise<unknown> {
    switch (command) {
      case 'http_fetch':
        return 7;
      case 'http_fetch_send':
        return {
          status: this.status,
          statusText: 'OK',
          url: 'https://x/final',
          headers: [],
          bodyRid: 8,
        };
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
});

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
    expect(host.commands()).toEqual(['http_fetch', 'http_fetch_send']);
  });

  it('treats a 204 reply as an invalid service response without reading', async () => {
    host.status = 204;
    await expect(apiGet('m', 'a')).rejects.toThrow('INVALID_SERVER_RESPONSE');
    expect(host.commands()).not.toContain('http_fetch_read_body');
  });

  it('carries the host status, status text, final address and headers', async () => {
    host.handlers.http_fetch_send = async () => ({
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

  it('cancels the handle when the abort came while it was being created', async () => {
    const controller = new AbortController();
    host.handlers.http_fetch = async () => {
      controller.abort();
      return 7;
    };
    await expect(
      hostTransport({ method: 'GET', url: 'https://x', headers: {}, signal: controller.signal }),
    ).rejects.toThrow('Request cancelled');
    expect(host.calls.slice(1)).toEqual([['http_fetch_cancel', { rid: 7 }]]);
  });

  it.each([
    ['sending', 'http_fetch_send', ['http_fetch_cancel', { rid: 7 }]],
    ['reading the body', 'http_fetch_read_body', ['http_fetch_cancel_body', { rid: 8 }]],
  ])(
    'ends with "Request cancelled" when the time limit runs out while %s',
    async (_when, stuck, cancel) => {
      vi.useFakeTimers();
      host.handlers[stuck] = hang;
      const outcome = apiGet('m', 'a').catch((error: Error) => error.message);
      await vi.advanceTimersByTimeAsync(15_000);
      await expect(outcome).resolves.toBe('Request cancelled');
      expect(host.calls.at(-1)).toEqual(cancel);
    },
  );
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
