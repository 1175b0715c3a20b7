import { concatBytes, fromBase64, toBase64 } from './bytes';
import { hostInvoke } from './hostBridge';
import { encodeMultipart } from './multipart';
import type { Transport, TransportReply, TransportRequest } from './transport';

export const REQUEST_CANCELLED = 'Request cancelled';

// Statuses whose replies never carry a body; the host is not asked to read one.
const NO_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);

interface SendAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  bodyRid: number;
}

type NativeFromBase64 = (text: string) => Uint8Array;
type NativeToBase64 = (this: Uint8Array) => string;

// The engine's own decoder where it has one (much faster on large pieces), else atob.
const nativeFromBase64 = (Uint8Array as unknown as { fromBase64?: NativeFromBase64 }).fromBase64;
export const decodeBase64: (text: string) => Uint8Array =
  typeof nativeFromBase64 === 'function'
    ? (text) => nativeFromBase64.call(Uint8Array, text)
    : fromBase64;

// And its encoder: an 8 MiB upload takes tens of milliseconds with it, most of a second without.
const nativeToBase64 = (Uint8Array.prototype as unknown as { toBase64?: NativeToBase64 }).toBase64;
export const encodeBase64: (bytes: Uint8Array) => string =
  typeof nativeToBase64 === 'function' ? (bytes) => nativeToBase64.call(bytes) : toBase64;

function cancelled(): Error {
  return new Error(REQUEST_CANCELLED);
}

function quietly(command: string, rid: number): void {
  hostInvoke(command, { rid }).catch(() => undefined);
}

// Settles with the host's answer, or fails at once when the signal aborts.
function untilAborted<T>(
  pending: Promise<T>,
  signal: AbortSignal | undefined,
  onAbort: () => void,
): Promise<T> {
  if (!signal) return pending;
  return new Promise<T>((resolve, reject) => {
    const abort = () => {
      onAbort();
      reject(cancelled());
    };
    signal.addEventListener('abort', abort, { once: true });
    pending.then(
      (value) => {
        signal.removeEventListener('abort', abort);
        resolve(value);
      },
      (error: unknown) => {
        signal.removeEventListener('abort', abort);
        reject(error);
      },
    );
  });
}

async function encodeBody(
  request: TransportRequest,
): Promise<{ headers: [string, string][]; body: Uint8Array | null }> {
  const headers: [string, string][] = Object.entries(request.headers).map(([k, v]) => [k, `${v}`]);
  const has = (name: string) => headers.some(([k]) => k.toLowerCase() === name);
  let bytes: Uint8Array | null = null;
  if (typeof request.body === 'string') {
    bytes = new TextEncoder().encode(request.body);
    if (!has('content-type')) headers.push(['Content-Type', 'text/plain;charset=UTF-8']);
  } else if (request.body) {
    const encoded = await encodeMultipart(request.body);
    bytes = encoded.bytes;
    if (!has('content-type')) headers.push(['Content-Type', encoded.contentType]);
  }
  return { headers, body: bytes && bytes.length > 0 ? bytes : null };
}

class HostReply implements TransportReply {
  readonly status: number;
  readonly statusText: string;
  readonly url: string;
  readonly headers: [string, string][];
  private consumed = false;

  constructor(
    answer: SendAnswer,
    private readonly bodyRid: number,
    private readonly signal: AbortSignal | undefined,
  ) {
    this.status = answer.status;
    this.statusText = answer.statusText;
    this.url = answer.url;
    this.headers = answer.headers;
  }

  private get hasBody(): boolean {
    return !NO_BODY_STATUSES.has(this.status);
  }

  async bytes(): Promise<Uint8Array> {
    if (this.consumed) throw new TypeError('BODY_ALREADY_READ');
    this.consumed = true;
    if (!this.hasBody) return new Uint8Array(0);
    const cancelBody = () => quietly('http_fetch_cancel_body', this.bodyRid);
    const pieces: Uint8Array[] = [];
    for (;;) {
      if (this.signal?.aborted) {
        cancelBody();
        throw cancelled();
      }
      let answer: string;
      try {
        answer = await untilAborted(
          hostInvoke<string>('http_fetch_read_body', { rid: this.bodyRid }),
          this.signal,
          cancelBody,
        );
      } catch (error) {
        if (!(error instanceof Error && error.message === REQUEST_CANCELLED)) cancelBody();
        throw error;
      }
      const piece = decodeBase64(answer);
      // The last byte is the marker: 0 more follows, 1 the end (its piece is not used).
      if (piece.length === 0 || piece[piece.length - 1] !== 0) break;
      pieces.push(piece.subarray(0, piece.length - 1));
    }
    return pieces.length === 1 ? pieces[0] : concatBytes(pieces);
  }

  async text(): Promise<string> {
    return new TextDecoder().decode(await this.bytes());
  }

  // Dropping a body unread still frees it on the host.
  discard(): void {
    if (this.consumed || !this.hasBody) return;
    this.consumed = true;
    quietly('http_fetch_cancel_body', this.bodyRid);
  }
}

export const hostTransport: Transport = async (request) => {
  const { signal } = request;
  if (signal?.aborted) throw cancelled();
  const { headers, body } = await encodeBody(request);
  const rid = await hostInvoke<number>('http_fetch', {
    method: request.method,
    url: request.url,
    headers,
    body: body ? encodeBase64(body) : null,
  });
  if (signal?.aborted) {
    quietly('http_fetch_cancel', rid);
    throw cancelled();
  }
  const answer = await untilAborted(
    hostInvoke<SendAnswer>('http_fetch_send', { rid }),
    signal,
    () => quietly('http_fetch_cancel', rid),
  );
  return new HostReply(answer, answer.bodyRid, signal);
};
