// Draws the brand mark (a roof over a neighbour) into vorlane-logo.png.
// Run from ui/: node assets/draw-logo.mjs
import { writeFileSync } from 'node:fs';
import { PNG } from 'pngjs';

const size = 128;
const png = new PNG({ width: size, height: size });
const top = [0x1f, 0xb0, 0x8f];
const bottom = [0x0e, 0x6b, 0x59];

function roundedRect(x, y) {
  const r = 30;
  const dx = Math.max(r - x, x - (size - r), 0);
  const dy = Math.max(r - y, y - (size - r), 0);
  return Math.hypot(dx, dy) <= r;
}

function segmentDistance(px, py, ax, ay, bx, by) {
  const vx = bx - ax;
  const vy = by - ay;
  const t = Math.max(0, Math.min(1, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)));
  return Math.hypot(px - ax - t * vx, py - ay - t * vy);
}

function mark(x, y) {
  const roof =
    Math.min(segmentDistance(x, y, 30, 66, 64, 36), segmentDistance(x, y, 64, 36, 98, 66)) <= 7;
  const head = Math.hypot(x - 64, y - 72) <= 11;
  const body = y >= 88 && y <= 100 && Math.abs(x - 64) <= 22 - (100 - y) * 0.4;
  return roof || head || body;
}

const samples = 4;
for (let y = 0; y < size; y += 1) {
  for (let x = 0; x < size; x += 1) {
    let bg = 0;
    let fg = 0;
    for (let sy = 0; sy < samples; sy += 1) {
      for (let sx = 0; sx < samples; sx += 1) {
        const px = x + (sx + 0.5) / samples;
        const py = y + (sy + 0.5) / samples;
        if (!roundedRect(px, py)) continue;
        bg += 1;
        if (mark(px, py)) fg += 1;
      }
    }
    const n = samples * samples;
    const k = y / (size - 1);
    const base = top.map((c, i) => c + (bottom[i] - c) * k);
    const f = bg ? fg / bg : 0;
    const idx = (y * size + x) * 4;
    for (let i = 0; i < 3; i += 1) png.data[idx + i] = Math.round(base[i] * (1 - f) + 255 * f);
    png.data[idx + 3] = Math.round((255 * bg) / n);
  }
}

writeFileSync(new URL('./vorlane-logo.png', import.meta.url), PNG.sync.write(png));
