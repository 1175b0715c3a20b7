// The page side of the page-timed forwarding bench, run in the host's own window. A small GET
// is carried exactly as the page's host transport carries it (http_fetch, http_fetch_send,
// http_fetch_read_body until the end marker, base64 to bytes, bytes to text). Every step is
// stamped on the UI process's clock ("@" to the probe), since the page's clock has 1 ms steps.
(() => {
  if (location.protocol === 'about:') return;
  const channel = window.webkit.messageHandlers.vorlaneBench;
  const echo = window.webkit.messageHandlers.vorlaneBenchEcho;
  const post = (text) => channel.postMessage(text);
  const stamp = () => channel.postMessage('@');
  vorlaneBenchMarks(post).mark('shell', '.app-shell');

  const nativeFromBase64 = Uint8Array.fromBase64;
  const decodeBase64 =
    typeof nativeFromBase64 === 'function'
      ? (text) => nativeFromBase64.call(Uint8Array, text)
      : (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const concat = (parts) => {
    const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    let offset = 0;
    for (const part of parts) {
      out.set(part, offset);
      offset += part.length;
    }
    return out;
  };
  const invoke = (command, args) => window.__VORLANE_HOST__.invoke(command, args);
  // The bare round trip: the same message and the same answer handling as the bridge script's
  // invoke, answered by WebKit's own reply straight from the UI thread.
  const bare = (command, args) =>
    echo.postMessage(JSON.stringify({ command, args })).then((text) => {
      const answer = JSON.parse(text);
      if (answer.ok) return answer.value === undefined ? null : answer.value;
      throw new Error(answer.error);
    });
  const NOOP = ['http_fetch_cancel', { rid: 987654321 }];

  // Stamps: start, handle made, head received, body read, text decoded.
  async function get(url) {
    stamp();
    const rid = await invoke('http_fetch', {
      method: 'GET',
      url,
      headers: [['Accept', 'application/json']],
      body: null,
    });
    stamp();
    const head = await invoke('http_fetch_send', { rid });
    stamp();
    const pieces = [];
    for (;;) {
      const piece = decodeBase64(await invoke('http_fetch_read_body', { rid: head.bodyRid }));
      if (piece.length === 0 || piece[piece.length - 1] !== 0) break;
      pieces.push(piece.subarray(0, piece.length - 1));
    }
    stamp();
    const text = new TextDecoder().decode(pieces.length === 1 ? pieces[0] : concat(pieces));
    stamp();
    return text;
  }

  // The page's own encoding of a body for the bridge: the engine's encoder where there is one,
  // else bytes to base64 in 32 KiB steps.
  const nativeToBase64 = Uint8Array.prototype.toBase64;
  function toBase64(bytes) {
    if (typeof nativeToBase64 === 'function') return nativeToBase64.call(bytes);
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }

  // Stamps: start, handle made (body encoded and handed over), answer's head, answer read.
  async function upload(url, bytes) {
    stamp();
    const rid = await invoke('http_fetch', {
      method: 'POST',
      url,
      headers: [['Content-Type', 'application/octet-stream']],
      body: toBase64(bytes),
    });
    stamp();
    const head = await invoke('http_fetch_send', { rid });
    stamp();
    for (;;) {
      const piece = decodeBase64(await invoke('http_fetch_read_body', { rid: head.bodyRid }));
      if (piece.length === 0 || piece[piece.length - 1] !== 0) break;
    }
    stamp();
    if (head.status !== 200) throw new Error(`upload answered ${head.status}`);
  }

  async function block(name, count, op) {
    try {
      for (let i = 0; i < count; i++) await op();
      post(`@flush ${name}`);
    } catch (error) {
      post(`@flush error ${String(error && error.message)}`);
    }
  }

  window.__vorlaneBench = {
    bare: (count) =>
      block('bare', count, async () => {
        stamp();
        await bare(...NOOP);
        stamp();
      }),
    noop: (count) =>
      block('noop', count, async () => {
        stamp();
        await invoke(...NOOP);
        stamp();
      }),
    small: (count, url) => block('small', count, () => get(url)),
    // Where a large body's time goes: a stamp before and after each read and after each decode.
    trace: (url) =>
      block('trace', 1, async () => {
        const rid = await invoke('http_fetch', { method: 'GET', url, headers: [], body: null });
        const head = await invoke('http_fetch_send', { rid });
        for (;;) {
          stamp();
          const answer = await invoke('http_fetch_read_body', { rid: head.bodyRid });
          stamp();
          const piece = decodeBase64(answer);
          stamp();
          post(`piece ${answer.length}`);
          if (piece.length === 0 || piece[piece.length - 1] !== 0) break;
        }
      }),
    // The same bytes as bare replies in pieces of `piece` characters: WebKit's own floor.
    bareBig: (size, piece) =>
      block('bareBig', 1, async () => {
        stamp();
        const parts = [];
        for (let left = Math.ceil((size * 4) / 3); left > 0; left -= piece) {
          const text = await echo.postMessage(`$${Math.min(piece, left)}`);
          const bytes = decodeBase64(text.slice(1));
          parts.push(bytes);
        }
        const text = new TextDecoder().decode(concat(parts));
        stamp();
        if (text.length < size - 2) throw new Error(`bare body of ${text.length}`);
      }),
    upload: (count, url, size) => {
      // An image-like body made before the timed steps: no long runs a transport could skip.
      const bytes = new Uint8Array(size);
      for (let i = 0; i < size; i++) bytes[i] = (i * 2654435761) >>> 24;
      return block('upload', count, () => upload(url, bytes));
    },
    big: (count, url, size) =>
      block('big', count, async () => {
        const text = await get(url);
        if (text.length !== size) throw new Error(`big body of ${text.length} characters`);
      }),
  };
  post('ready');
})();
