// The page's own texts, read from its catalogues, so each round checks what a person reads in
// the language the window shows.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const folder = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui/shell/i18n');

/** The one-line string entries of a catalogue file, by dotted key ("mall.emptyCart"). */
function entries(file) {
  const found = new Map();
  const trail = [];
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    const open = line.match(/^\s*([A-Za-z]\w*): \{\s*$/);
    if (open) {
      trail.push(open[1]);
      continue;
    }
    if (/^\s*\},?\s*$/.test(line)) {
      trail.pop();
      continue;
    }
    const text = line.match(/^\s*([A-Za-z]\w*): '((?:[^'\\]|\\.)*)',?\s*$/);
    if (text) found.set([...trail, text[1]].join('.'), text[2].replace(/\\(.)/g, '$1'));
  }
  return found;
}

const files = { 'zh-Hans': 'zh-Hans.ts', ko: 'ko.ts' };

/** `text(key)` in `locale`; a missing key is an error here, not a silent empty check. */
export function catalogue(locale) {
  const found = entries(path.join(folder, files[locale]));
  return (key) => {
    const value = found.get(key);
    if (value === undefined) throw new Error(`no one-line text "${key}" in ${files[locale]}`);
    return value;
  };
}

export const LOCALES = Object.keys(files);
