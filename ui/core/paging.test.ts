import { afterEach, describe, expect, it, vi } from 'vitest';
import { appendUnlisted, distanceToEnd, KEYWORD_PAUSE_MS, keywordPause } from './paging';

const ids = (list: { id: string }[]) => list.map((entry) => entry.id);
const entries = (...list: string[]) => list.map((id) => ({ id }));

describe('appendUnlisted', () => {
  it.each([
    ['a new page', ['1', '2'], ['3', '4'], ['1', '2', '3', '4']],
    ['an entry already shown', ['1', '2'], ['2', '3'], ['1', '2', '3']],
    ['an id twice in the page', ['1'], ['2', '2', '3'], ['1', '2', '3']],
    ['an empty page', ['1'], [], ['1']],
  ])('%s', (_case, shown, more, joined) => {
    const before = entries(...shown);
    expect(ids(appendUnlisted(before, entries(...more)))).toEqual(joined);
    expect(ids(before)).toEqual(shown);
  });
});

describe('distanceToEnd', () => {
  it('is the content left below the visible part', () => {
    const area = { scrollHeight: 1000, scrollTop: 300, clientHeight: 400 } as HTMLElement;
    expect(distanceToEnd(area)).toBe(300);
  });
});

describe('keywordPause', () => {
  afterEach(() => vi.useRealTimers());

  it('searches once the typing pauses, at once when asked, and not after a cancel', () => {
    vi.useFakeTimers();
    const search = vi.fn();
    const pause = keywordPause(search);
    pause.edited();
    vi.advanceTimersByTime(KEYWORD_PAUSE_MS - 1);
    pause.edited();
    vi.advanceTimersByTime(KEYWORD_PAUSE_MS - 1);
    expect(search).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(search).toHaveBeenCalledTimes(1);

    pause.edited();
    pause.now();
    vi.advanceTimersByTime(KEYWORD_PAUSE_MS);
    expect(search).toHaveBeenCalledTimes(2);

    pause.edited();
    pause.cancel();
    vi.advanceTimersByTime(KEYWORD_PAUSE_MS);
    expect(search).toHaveBeenCalledTimes(2);
  });
});
