import { concatBytes, fromBase64, toBase64 } from './bytes';
import { hostInvoke } from './hostBridge';
import { encodeMultipart } from './multipart';
import type { Transport, TransportReply, TransportRequest } from './transport';

export const REQUEST_CANCELLED = 'Request cancelled';

// Statuses whose replies never carry a body; the host is not asked to read one.
const NO_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);

// A request body larger than this goes to the host as bytes through its body path; a smaller
// one rides along as base64 in the one call that creates and sends the request.
export const INLINE_REQUEST_BODY_LIMIT = 64 * 1024;

interface SendAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  bodyRid: number;
  // The whole body and its end marker, when it came with the answer.
  body?: string;
  // Where the body can be read as bytes, when the host serves it there.
  bodyPath?: string;
}

interface UploadAnswer {
  rid: number;
  bodyPath: string;
}

// The host's answer where it takes no request bodies through paths (they go as base64 from then on).
const NO_UPLOAD_PATHS = 'bodies are not taken through paths here';
let uploadPathsRefused = false;

// Names an exchange created and sent in one call, so that it can be cancelled before its handle
// is known. Random start: tickets of an earlier page load may still be alive on the host.
let lastTicket = Math.floor(Math.random() * 2 ** 40);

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

function quietly(command: string, args: object): void {
  hostInvoke(command, args).catch(() => undefined);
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

// The marker byte ends every body piece: 0 more follows, 1 the end.
function withoutMarker(piece: Uint8Array): Uint8Array {
  return piece.subarray(0, Math.max(0, piece.length - 1));
}

class HostReply implements TransportReply {
  readonly status: number;
  readonly statusText: string;
  readonly url: string;
  readonly headers: [string, string][];
  private readonly bodyRid: number;
  private readonly inlineBody: string | undefined;
  private readonly bodyPath: string | undefined;
  private consumed = false;

  constructor(
    answer: SendAnswer,
    private readonly signal: AbortSignal | undefined,
  ) {
    this.status = answer.status;
    this.statusText = answer.statusText;
    this.url = answer.url;
    this.headers = answer.headers;
    this.bodyRid = answer.bodyRid;
    this.inlineBody = answer.body;
    this.bodyPath = answer.bodyPath;
  }

  private get hasBody(): boolean {
    return !NO_BODY_STATUSES.has(this.status) && this.inlineBody === undefined;
  }

  private cancelBody(): void {
    quietly('http_fetch_cancel_body', { rid: this.bodyRid });
  }

  async bytes(): Promise<Uint8Array> {
    if (this.consumed) throw new TypeError('BODY_ALREADY_READ');
    this.consumed = true;
    if (this.inlineBody !== undefined) {
      return NO_BODY_STATUSES.has(this.status)
        ? new Uint8Array(0)
        : withoutMarker(decodeBase64(this.inlineBody));
    }
    if (!this.hasBody) return new Uint8Array(0);
    if (this.signal?.aborted) {
      this.cancelBody();
      throw cancelled();
    }
    return this.bodyPath ? this.readPath(this.bodyPath) : this.readPieces();
  }

  // The body as bytes from the host's path for it: one fetch of our own origin.
  private async readPath(path: string): Promise<Uint8Array> {
    let response: Response;
    try {
      response = await fetch(path, { signal: this.signal, cache: 'no-store' });
    } catch (error) {
      return this.pathFailed(error);
    }
    // Refused before a byte was given: the bridge reads it the other way.
    if (!response.ok) return this.readPieces();
    try {
      return new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      return this.pathFailed(error);
    }
  }

  // The path's read failed: aborted, or the exchange failed, whose error text the host keeps
  // for one read through the bridge.
  private async pathFailed(error: unknown): Promise<never> {
    if (this.signal?.aborted) {
      this.cancelBody();
      throw cancelled();
    }
    try {
      await hostInvoke<string>('http_fetch_read_body', { rid: this.bodyRid });
    } catch (hostError) {
      this.cancelBody();
      throw hostError;
    }
    this.cancelBody();
    throw error instanceof Error ? error : new Error(String(error));
  }

  private async readPieces(): Promise<Uint8Array> {
    const cancelBody = () => this.cancelBody();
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
      pieces.push(withoutMarker(piece));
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
    this.cancelBody();
  }
}

// Created and sent in one call; a small reply body comes with the answer.
async function sendAtOnce(
  request: TransportRequest,
  headers: [string, string][],
  body: Uint8Array | null,
): Promise<TransportReply> {
  const { signal } = request;
  lastTicket += 1;
  const ticket = lastTicket;
  const pending = hostInvoke<SendAnswer>('http_fetch', {
    method: request.method,
    url: request.url,
    headers,
    body: body ? encodeBase64(body) : null,
    send: true,
    ticket,
  });
  const answer = await untilAborted(pending, signal, () => {
    quietly('http_fetch_cancel', { ticket });
    // An answer already on its way leaves a body for nobody: free it.
    pending.then(
      (late) => {
        if (late.body === undefined) quietly('http_fetch_cancel_body', { rid: late.bodyRid });
      },
      () => undefined,
    );
  });
  return new HostReply(answer, signal);
}

// The body goes to the host as bytes, through the path it names, while the send waits.
async function sendWithUpload(
  request: TransportRequest,
  headers: [string, string][],
  body: Uint8Array,
): Promise<TransportReply | null> {
  const { signal } = request;
  let created: UploadAnswer;
  try {
    created = await hostInvoke<UploadAnswer>('http_fetch', {
      method: request.method,
      url: request.url,
      headers,
      body: null,
      bodySize: body.length,
    });
  } catch (error) {
    if (!(error instanceof Error) || error.message !== NO_UPLOAD_PATHS) throw error;
    uploadPathsRefused = true;
    return null;
  }
  const { rid } = created;
  const cancel = () => quietly('http_fetch_cancel', { rid });
  if (signal?.aborted) {
    cancel();
    throw cancelled();
  }
  let uploadError: Error | null = null;
  // Our encoders make plain (not shared) buffers, which is what a fetch body takes.
  const bytes = body as Uint8Array<ArrayBuffer>;
  fetch(created.bodyPath, { method: 'POST', body: bytes, signal, cache: 'no-store' }).then(
    (response) => {
      if (response.ok) return;
      uploadError = new Error(`network error: the body was refused (${response.status})`);
      cancel();
    },
    (error: unknown) => {
      uploadError = error instanceof Error ? error : new Error(String(error));
      cancel();
    },
  );
  try {
    const answer = await untilAborted(
      hostInvoke<SendAnswer>('http_fetch_send', { rid, inline: true }),
      signal,
      cancel,
    );
    return new HostReply(answer, signal);
  } catch (error) {
    if (signal?.aborted) throw cancelled();
    throw uploadError ?? error;
  }
}

export const hostTransport: Transport = async (request) => {
  const { signal } = request;
  if (signal?.aborted) throw cancelled();
  const { headers, body } = await encodeBody(request);
  if (signal?.aborted) throw cancelled();
  if (body && body.length > INLINE_REQUEST_BODY_LIMIT && !uploadPathsRefused) {
    const reply = await sendWithUpload(request, headers, body);
    if (reply) return reply;
  }
  return sendAtOnce(request, headers, body);
};
