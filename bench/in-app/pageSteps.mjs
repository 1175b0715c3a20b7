// Steps run inside the page, the same functions in the host (through the bench probe's script
// channel) and in Chromium (through Playwright). Each is sent as one line: no line comments
// inside a function. Timed spans start and end in the page's own clock; the
// drivers only start them and collect the figure afterwards, outside the span.

/** Fills a form field the way typing does, so the view's bindings see it. */
export function fill([selector, value]) {
  const field = document.querySelector(selector);
  if (!field) return false;
  field.value = value;
  field.dispatchEvent(new Event('input', { bubbles: true }));
  return true;
}

/** Clicks the first element matching `selector` when it is shown and enabled. */
export function click(selector) {
  const element = document.querySelector(selector);
  if (!element || element.disabled || !element.getClientRects().length) return false;
  element.click();
  return true;
}

export function present(selector) {
  return document.querySelector(selector) !== null;
}

export function contains([selector, text]) {
  return Boolean(document.querySelector(selector)?.textContent.includes(text));
}

export function goTo(hash) {
  location.hash = hash;
  return true;
}

/**
 * Settles once every image in the document has loaded (or failed), two frames have been
 * drawn and a further 300 ms have passed, so a span starts from a page at rest.
 */
export function settle() {
  const pending = Array.from(document.images).filter((image) => !image.complete);
  const loaded = pending.map(
    (image) =>
      new Promise((resolve) => {
        image.addEventListener('load', resolve, { once: true });
        image.addEventListener('error', resolve, { once: true });
      }),
  );
  return Promise.all(loaded).then(
    () =>
      new Promise((resolve) =>
        requestAnimationFrame(() =>
          requestAnimationFrame(() => setTimeout(() => resolve(true), 300)),
        ),
      ),
  );
}

/** The figure of the last span, once it has ended (a promise the driver waits on). */
export function spanResult() {
  return window.__vorlaneBenchSpan ?? null;
}

/**
 * Clicks `trigger` and times, in the page, until the frame after `target` is in the document
 * (and, for an image, decoded with a size). `spanResult()` settles with the figure.
 */
export function timeClick([trigger, target]) {
  const button = document.querySelector(trigger);
  if (!button || button.disabled) return false;
  window.__vorlaneBenchSpan = new Promise((resolve) => {
    let finished = false;
    const startedAt = performance.now();
    const finish = () => {
      if (finished) return;
      finished = true;
      observer.disconnect();
      const inDom = performance.now() - startedAt;
      requestAnimationFrame(() =>
        setTimeout(() => resolve({ painted: performance.now() - startedAt, inDom }), 0),
      );
    };
    const check = () => {
      const found = document.querySelector(target);
      if (!found) return;
      if (found instanceof HTMLImageElement && !(found.complete && found.naturalWidth > 0)) {
        found.addEventListener('load', check, { once: true });
        return;
      }
      finish();
    };
    const observer = new MutationObserver(check);
    observer.observe(document, { childList: true, subtree: true, attributes: true });
    button.click();
    check();
  });
  return true;
}
