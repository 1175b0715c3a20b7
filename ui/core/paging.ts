// What the paged lists share: joining a further page to what is shown, how far a scrolled list
// is from its end, and searching once typing pauses.

/** Pause after the last keystroke before a typed keyword is searched. */
export const KEYWORD_PAUSE_MS = 450;

/** `shown`, then the entries of `more` whose id is not listed yet, each id once, in order. */
export function appendUnlisted<T extends { id: unknown }>(
  shown: readonly T[],
  more: readonly T[],
): T[] {
  const listed = new Set(shown.map((entry) => entry.id));
  return [...shown, ...more.filter((entry) => !listed.has(entry.id) && listed.add(entry.id))];
}

/** Pixels of a scrolled element's content below what it shows. */
export function distanceToEnd(area: HTMLElement): number {
  return area.scrollHeight - area.scrollTop - area.clientHeight;
}

/**
 * Runs `search` once typing has paused for `pauseMs` (`edited`), or at once (`now`), never
 * twice for one pause; `cancel` drops a pending run.
 */
export function keywordPause(search: () => void, pauseMs = KEYWORD_PAUSE_MS) {
  let timer: ReturnType<typeof setTimeout> | undefined;
  function cancel() {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  }
  return {
    edited() {
      cancel();
      timer = setTimeout(() => {
        timer = undefined;
        search();
      }, pauseMs);
    },
    now() {
      cancel();
      search();
    },
    cancel,
  };
}
