// The product gallery is a strip of full-width pictures: a wheel turn moves it one picture sideways.

export interface StripMetrics {
  scrollLeft: number;
  clientWidth: number;
  scrollWidth: number;
}

/** Where a vertical wheel turn takes the strip; null at the end it turns toward (the pane scrolls). */
export function wheelTarget(strip: StripMetrics, deltaY: number, gap: number): number | null {
  const max = strip.scrollWidth - strip.clientWidth;
  if (max <= 0 || deltaY === 0) return null;
  const step = strip.clientWidth + gap;
  const index = Math.round(strip.scrollLeft / step) + Math.sign(deltaY);
  const target = Math.min(max, Math.max(0, index * step));
  return Math.abs(target - strip.scrollLeft) < 1 ? null : target;
}
