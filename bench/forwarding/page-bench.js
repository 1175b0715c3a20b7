// The page side of the page-timed forwarding bench, run in the host's own window. Requests are
// carried exactly as the page's host transport carries them: a small GET in one call
// (http_fetch with send, the body inline), a large body read as bytes from its path of our own
// origin, an upload posted as bytes to its path while http_fetch_send waits. Every step is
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
  let ticket = Math.floor(Math.random() * 2 ** 40);

  // The answer's body as bytes: inline (without its end marker), else from its path.
  async function bodyOf(answer) {
    if (answer.body !== undefined) {
      const piece = decodeBase64(answer.body);
      return piece.subarray(0, piece.length - 1);
    }
    const response = await fetch(answer.bodyPath, { cache: 'no-store' });
    if (!response.ok) throw new Error(`body path answered ${response.status}`);
    return new Uint8Array(await response.arrayBuffer());
  }

  // Stamps: start, answer, body as bytes, text decoded.
  async function get(url) {
    stamp();
    ticket += 1;
    const answer = await invoke('http_fetch', {
      method: 'GET',
      url,
      headers: [['Accept', 'application/json']],
      body: null,
      send: true,
      ticket,
    });
    stamp();
    const bytes = await bodyOf(answer);
    stamp();
    const text = new TextDecoder().decode(bytes);
    stamp();
    return text;
  }

  // Stamps: start, handle and path given, body posted and answer's head back, answer read.
  async function upload(url, bytes) {
    stamp();
    const created = await invoke('http_fetch', {
      method: 'POST',
      url,
      headers: [['Content-Type', 'application/octet-stream']],
      body: null,
      bodySize: bytes.length,
    });
    stamp();
    const posting = fetch(created.bodyPath, { method: 'POST', body: bytes, cache: 'no-store' });
    const head = await invoke('http_fetch_send', { rid: created.rid, inline: true });
    const posted = await posting;
    if (!posted.ok) throw new Error(`upload path answered ${posted.status}`);
    stamp();
    await bodyOf(head);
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
    // WebKit's own floors in the same window and origin: the probe's custom-scheme paths.
    schemeBig: (size) =>
      block('schemeBig', 1, async () => {
        stamp();
        const response = await fetch(`/.bench/bytes/${size}`, { cache: 'no-store' });
        const bytes = new Uint8Array(await response.arrayBuffer());
        stamp();
        if (bytes.length !== size) throw new Error(`floor body of ${bytes.length}`);
      }),
    schemeSmall: (count) =>
      block('schemeSmall', count, async () => {
        stamp();
        const response = await fetch('/.bench/bytes/16', { cache: 'no-store' });
        await response.arrayBuffer();
        stamp();
      }),
    schemePost: (size) => {
      const bytes = new Uint8Array(size);
      for (let i = 0; i < size; i++) bytes[i] = (i * 2654435761) >>> 24;
      return block('schemePost', 1, async () => {
        stamp();
        const response = await fetch('/.bench/post', {
          method: 'POST',
          body: bytes,
          cache: 'no-store',
        });
        const text = await response.text();
        stamp();
        if (Number(text) !== size) throw new Error(`floor post of ${text}`);
      });
    },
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
