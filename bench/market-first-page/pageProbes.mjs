// Functions run inside the page (the same text in the host and in Chromium). Times are the
// page's own performance.now() (milliseconds since its navigation started) plus its timeOrigin,
// so that they can be put on the same wall clock as the process start.

/**
 * Watches for the first market cards and notes when they reach the DOM and the frame that
 * shows them. Chromium runs it before the page's own scripts (an extension's document-start
 * script); the host gets it through the driver as soon as its document is there, and it notes
 * when the cards were already present (that run has no first-page figure).
 */
export function installFirstCardsWatch() {
  if (window.__vorlaneFirstCards) return;
  const count = () => document.querySelectorAll('.item-list .market-card').length;
  const state = { already: count() > 0, inDomAt: null, paintedAt: null };
  window.__vorlaneFirstCards = state;
  if (state.already) return;
  const observer = new MutationObserver(() => {
    if (!count()) return;
    observer.disconnect();
    state.inDomAt = performance.now();
    requestAnimationFrame(() =>
      setTimeout(() => {
        state.paintedAt = performance.now();
      }, 0),
    );
  });
  observer.observe(document, { childList: true, subtree: true });
}

/** The watch's record once it is complete, with the page's time origin; else null. */
export function readFirstCards() {
  const state = window.__vorlaneFirstCards;
  if (!state || (!state.already && state.paintedAt === null)) return null;
  return { ...state, timeOrigin: performance.timeOrigin };
}

/** Waits until the first page is settled: cards shown and no list request running. */
export function listIdleProbe() {
  return (
    document.querySelectorAll('.item-list .market-card').length > 0 &&
    !document.querySelector('.market-list-area [aria-busy="true"]') &&
    !document.querySelector('.market-list-area .load-more:disabled')
  );
}

/** Scrolls the list to its end and times the next page's cards until the frame that shows them. */
export function nextPageProbe() {
  const count = () => document.querySelectorAll('.item-list .market-card').length;
  const before = count();
  const area = document.querySelector('.market-list-pane .market-list-area');
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no next page within 60 s')), 60_000);
    const observer = new MutationObserver(() => {
      if (count() <= before) return;
      const inDomAt = performance.now();
      observer.disconnect();
      requestAnimationFrame(() =>
        setTimeout(() => {
          clearTimeout(timer);
          resolve({ startedAt, inDomAt, paintedAt: performance.now(), before, after: count() });
        }, 0),
      );
    });
    observer.observe(area, { childList: true, subtree: true });
    const startedAt = performance.now();
    area.scrollTo(0, area.scrollHeight);
  });
}
