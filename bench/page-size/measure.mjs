#!/usr/bin/env node
// Builds the page and reports the gzip size of what the start route loads before
// it can show anything: the entry script, its static imports and their style sheets.
// Usage: node bench/page-size/measure.mjs [--budget-kb 120] [--keep DIR]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
const ui = resolve(here, '../../ui');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 && args[at + 1] ? args[at + 1] : fallback;
};
const budgetKb = Number(option('--budget-kb', '120'));
const keep = option('--keep', '');
const outDir = keep ? resolve(keep) : mkdtempSync(join(tmpdir(), 'vorlane-page-size-'));

execFileSync(
  'npx',
  ['vite', 'build', '--outDir', outDir, '--emptyOutDir', '--manifest', '--logLevel', 'warn'],
  { cwd: ui, stdio: 'inherit' },
);

const manifest = JSON.parse(readFileSync(join(outDir, '.vite', 'manifest.json'), 'utf8'));
const entryKey = Object.keys(manifest).find((key) => manifest[key].isEntry);
if (!entryKey) throw new Error('no entry in the build manifest');

// Walk static imports only: dynamic imports are the lazily loaded routes and the QR encoder.
const files = new Set();
const seen = new Set();
(function walk(key) {
  if (seen.has(key)) return;
  seen.add(key);
  const chunk = manifest[key];
  files.add(chunk.file);
  for (const css of chunk.css ?? []) files.add(css);
  for (const next of chunk.imports ?? []) walk(next);
})(entryKey);

const gz = (file) => gzipSync(readFileSync(join(outDir, file)), { level: 9 }).length;
const rows = [...files].map((file) => ({
  file,
  raw: readFileSync(join(outDir, file)).length,
  gzip: gz(file),
}));
const kb = (bytes) => (bytes / 1024).toFixed(1);
const sum = (kind) => rows.filter((r) => r.file.endsWith(kind)).reduce((s, r) => s + r.gzip, 0);

for (const row of rows)
  console.log(
    `${row.file.padEnd(44)} ${kb(row.raw).padStart(8)} KB raw ${kb(row.gzip).padStart(7)} KB gzip`,
  );
const js = sum('.js');
const css = sum('.css');
const total = js + css;
console.log(
  `start route: JS ${kb(js)} KB + CSS ${kb(css)} KB = ${kb(total)} KB gzip (budget ${budgetKb} KB)`,
);

const lazy = Object.values(manifest).filter((c) => c.file.endsWith('.js') && !files.has(c.file));
console.log(
  `lazily loaded chunks: ${lazy.length} (${lazy.map((c) => c.name ?? c.file).join(', ')})`,
);

if (!keep) rmSync(outDir, { recursive: true, force: true });
if (total > budgetKb * 1024) {
  console.error('over budget');
  process.exit(1);
}
