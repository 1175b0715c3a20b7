// The page's way into the host. Its presence is the page's "inside the host" mark.
(() => {
  'use strict';
  if (window.__VORLANE_HOST__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.vorlane;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);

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
