import { describe, expect, it } from 'vitest';
import { wheelTarget } from './galleryWheel';

// Three pictures 400 px wide with 8 px between them: 1216 px in all, 816 px of travel.
const strip = (scrollLeft: number) => ({ scrollLeft, clientWidth: 400, scrollWidth: 1216 });

describe('wheelTarget', () => {
  it.each([
    ['down from the first picture goes to the second', strip(0), 100, 408],
    ['up from the second goes back to the first', strip(408), -3, 0],
    ['down from the second goes to the last', strip(408), 40, 816],
    ['halfway through a move continues to the picture ahead', strip(300), 100, 816],
    ['down at the last picture leaves the wheel to the pane', strip(816), 100, null],
    ['up at the first picture leaves the wheel to the pane', strip(0), -100, null],
    [
      'a single picture never moves',
      { scrollLeft: 0, clientWidth: 400, scrollWidth: 400 },
      100,
      null,
    ],
    ['no vertical turn, no move', strip(0), 0, null],
  ])('%s', (_case, metrics, deltaY, target) => {
    expect(wheelTarget(metrics, deltaY, 8)).toBe(target);
  });
});
