// The page's way into the host. Its presence is the page's "inside the host" mark.
(() => {
  'use strict';
  // Top frame only: a web view that runs it in every frame (WebView2 does) gives frames no host.
  if (window.top !== window) return;
  if (window.__VORLANE_HOST__) return;
  const post = webKitChannel() || webView2Channel();
  if (!post) return;

  // WebKit: the script message handler answers each message itself.
  function webKitChannel() {
    const handlers = window.webkit && window.webkit.messageHandlers;
    const channel = handlers && handlers.vorlane;
    return channel ? channel.postMessage.bind(channel) : null;
  }

  // WebView2: one message channel each way, so a call goes out as "<id> <message>" and its
  // answer comes back as "<id> <answer>". Only the top frame has the channel.
  function webView2Channel() {
    const channel = window.chrome && window.chrome.webview;
    if (!channel) return null;
    const waiting = new Map();
    let last = 0;
    channel.addEventListener('message', (event) => {
      const text = event.data;
      if (typeof text !== 'string') return;
      const space = text.indexOf(' ');
      const id = Number(text.slice(0, space));
      const settle = waiting.get(id);
      if (space < 1 || !settle) return;
      waiting.delete(id);
      settle(text.slice(space + 1));
    });
    return (message) =>
      new Promise((resolve) => {
        last += 1;
        waiting.set(last, resolve);
        channel.postMessage(last + ' ' + message);
      });
  }

  const TEXT_MARK = 0x24; // '$'
  const asError = (reason) => (reason instanceof Error ? reason : new Error(String(reason)));

  // Resolves with the command's JSON result (null for nothing); rejects with an Error whose
  // message is the host's error text.
  function invoke(command, args) {
    let message;
    try {
      message = JSON.stringify({ command, args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(new Error('arguments are not JSON: ' + asError(error).message));
    }
    return post(message).then(
      (text) => {
        // A plain text result comes bare after its mark (large body pieces skip JSON both ways).
        if (text.charCodeAt(0) === TEXT_MARK) return text.slice(1);
        const answer = JSON.parse(text);
        if (answer.ok) return answer.value === undefined ? null : answer.value;
        throw new Error(answer.error);
      },
      (reason) => {
        throw asError(reason);
      },
    );
  }

  Object.defineProperty(window, '__VORLANE_HOST__', {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
