// Functions run inside the page (the same text in the host and in Chromium). Times are the
// page's own performance.now() (milliseconds since its navigation started) plus its timeOrigin,
// so that they can be put on the same wall clock as the process start.

/** Waits for the first market cards, then for the frame that shows them. */
export function firstCardsProbe() {
  const count = () => document.querySelectorAll('.item-list .market-card').length;
  const afterPaint = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const already = count() > 0;
  const inDom = already
    ? Promise.resolve(null)
    : new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (count() > 0) {
            observer.disconnect();
            resolve(performance.now());
          }
        });
        observer.observe(document, { childList: true, subtree: true });
      });
  return inDom.then(async (inDomAt) => {
    await afterPaint();
    const paintedAt = already ? null : performance.now();
    // The cards' lazy images start loading in the frame that lays the cards out: a record the
    // page keeps, so it is there even when the cards came before this probe.
    const images = performance
      .getEntriesByType('resource')
      .filter((entry) => entry.name.includes('/img/'))
      .map((entry) => entry.startTime);
    return {
      already,
      inDomAt,
      paintedAt,
      firstImageAt: images.length ? Math.min(...images) : null,
      timeOrigin: performance.timeOrigin,
      cards: count(),
    };
  });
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
