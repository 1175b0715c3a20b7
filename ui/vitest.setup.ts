import { afterEach } from 'vitest';

// jsdom has no matchMedia; a light scheme that never changes stands in for it.
if (typeof window.matchMedia !== 'function') {
  window.matchMedia = (query: string) =>
    ({
      matches: false,
      media: query,
      onchange: null,
      addEventListener: () => undefined,
      removeEventListener: () => undefined,
      addListener: () => undefined,
      removeListener: () => undefined,
      dispatchEvent: () => false,
    }) as MediaQueryList;
}

afterEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  delete window.__VORLANE_HOST__;
});
