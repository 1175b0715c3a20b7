// Hands new-window link clicks to the system's default handler through the host.
(() => {
  'use strict';
  if (window.top !== window) return;
  const OPENABLE = new Set(['http:', 'https:', 'mailto:', 'tel:']);

  function anchorOf(event) {
    for (const target of event.composedPath()) {
      if (target && target.nodeName === 'A') return target;
    }
    return null;
  }

  function onClick(event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = anchorOf(event);
    if (!anchor || !anchor.href) return;
    if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(anchor.href);
    } catch {
      return;
    }
    if (!OPENABLE.has(url.protocol)) return;
    const host = window.__VORLANE_HOST__;
    if (!host) return;
    event.preventDefault();
    // Failures are not reported: the click simply does nothing.
    host.invoke('opener_open_url', { url: url.href }).catch(() => undefined);
  }

  // Bubble phase on the window: the page's own handlers have had their turn.
  window.addEventListener('click', onClick);
})();
