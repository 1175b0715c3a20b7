// View marks (the same text in every app, at document start, after the `vorlaneBenchView`
// settings): the app opens on the view's route; the frame after its first cards are in the
// document is marked; then, once the first page has settled, the list is scrolled to its end
// and timed to the frame that shows the next page's cards.
(() => {
  if (location.protocol === 'about:') return;
  const view = vorlaneBenchView;
  // Before the router reads the address, so every app starts on the same route.
  if (view.route && !location.hash) history.replaceState(null, '', `#${view.route}`);
  const handler =
    window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vorlaneBench;
  // Chromium has no message handler: its marks go to the bench's own page server.
  const post = handler
    ? (text) => handler.postMessage(text)
    : (text) => fetch('/__bench', { method: 'POST', body: text, keepalive: true });
  const marks = vorlaneBenchMarks(post);
  const cards = () => document.querySelectorAll(view.cards).length;
  const settled = () =>
    cards() > 0 &&
    !document.querySelector(`${view.area} [aria-busy="true"]`) &&
    !document.querySelector(`${view.area} ${view.loadMore}:disabled`);

  function nextPage() {
    const before = cards();
    const area = document.querySelector(view.area);
    if (!area) return post('error no list area');
    const observer = new MutationObserver(() => {
      if (cards() <= before) return;
      const inDom = performance.now();
      observer.disconnect();
      marks.afterNextFrame(() => {
        const painted = performance.now();
        post(
          `next ${(painted - startedAt).toFixed(3)} ${(inDom - startedAt).toFixed(3)} ${before} ${cards()}`,
        );
      });
    });
    observer.observe(area, { childList: true, subtree: true });
    const startedAt = performance.now();
    area.scrollTo(0, area.scrollHeight);
  }

  // Waiting for the page to settle is outside every timed span.
  function whenSettled() {
    if (settled()) return setTimeout(nextPage, 500);
    setTimeout(whenSettled, 50);
  }
  marks.mark('cards', view.cards, whenSettled);
})();
