// Turn service values into display values. Pure: only relativeTime reads the clock.

// Outside Korean a translation is dropped: a run of Hangul, white space and separators at the start
// or the end of a text, next to a letter or digit of the text itself. Hangul beside other
// punctuation (a member's own sentence) stays; a text that is all such a run (a notice for Korean
// readers) comes out empty.
const RUN_CHAR = /[\u1100-\u11FF\u3130-\u318F\uAC00-\uD7AF\s·|/,_-]/;
const WORD_START = /^[\p{L}\p{N}]/u;
const WORD_END = /[\p{L}\p{N}]$/u;
const EDGE_SEPARATORS = /^[\s·|/,_-]+|[\s·|/,_-]+$/g;
const SHOP_WORDS = /^的?(小店|商店|店铺)$/;

export function stripMarkup(value: unknown): string {
  if (!value) return '';
  return String(value)
    .replace(/<[^>]*>/g, ' ')
    .replace(/&nbsp;/g, ' ')
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&amp;/g, '&')
    .replace(/\s+/g, ' ')
    .trim();
}

// Index loops rather than an end-anchored pattern, which would take quadratic time on a long run.
function dropTranslation(text: string): string {
  let start = 0;
  while (start < text.length && RUN_CHAR.test(text[start])) start++;
  if (start === text.length) return '';
  if (!WORD_START.test(text.slice(start))) start = 0;
  let end = text.length;
  while (end > start && RUN_CHAR.test(text[end - 1])) end--;
  if (end < text.length && !WORD_END.test(text.slice(start, end))) end = text.length;
  return text.slice(start, end);
}

export function cleanText(value: unknown, locale: string): string {
  const text = stripMarkup(value);
  if (locale === 'ko') return text;
  return dropTranslation(text).replace(EDGE_SEPARATORS, '');
}

/**
 * What a member wrote (a name, a title, a body, a comment, a chat line): kept whole in every
 * locale. The translation rule reads Korean beside Chinese as an appended translation, which holds
 * for the service's own records but cuts a member's mixed sentence ("钥匙还在吗 열쇠").
 */
export function cleanWritten(value: unknown): string {
  return stripMarkup(value);
}

// Shop placeholders the service gives nameless members read as no name outside Korean.
function dropShopWord(text: string, locale: string): string {
  return locale !== 'ko' && SHOP_WORDS.test(text) ? '' : text;
}

/** A member's name: whole, but a shop placeholder reads as no name outside Korean. */
export function cleanName(value: unknown, locale: string): string {
  return dropShopWord(cleanWritten(value), locale);
}

/** A store's name, a service record: the translation rule applies, then the placeholder rule. */
export function cleanStoreName(value: unknown, locale: string): string {
  return dropShopWord(cleanText(value, locale), locale);
}

export function maskPhone(value: unknown): string {
  const text = value === undefined || value === null ? '' : String(value);
  // No lookbehind: older WebKit builds on macOS cannot parse it.
  return text.replace(/(^|\D)(\d{3})\d{4}(\d{4})(?!\d)/g, '$1$2****$3');
}

// Halves round toward positive infinity; "+ 0" turns -0 into 0.
function roundHalfUp(value: number): number {
  return Math.round(value) + 0;
}

export function relativeTime(seconds: unknown, locale: string, nowMs = Date.now()): string {
  const at = toNumber(seconds);
  if (!at) return '';
  const d = roundHalfUp(at - nowMs / 1000);
  const abs = Math.abs(d);
  const [amount, unit]: [number, Intl.RelativeTimeFormatUnit] =
    abs < 3600
      ? [roundHalfUp(d / 60), 'minute']
      : abs < 86400
        ? [roundHalfUp(d / 3600), 'hour']
        : [roundHalfUp(d / 86400), 'day'];
  const language = locale === 'ko' ? 'ko' : 'zh-CN';
  return new Intl.RelativeTimeFormat(language, { numeric: 'auto' }).format(amount, unit);
}

function readNumber(value: unknown, stripCommas: boolean): number {
  if (!value) return 0;
  if (value === true) return 1;
  let result: number;
  if (typeof value === 'number') result = value;
  else if (typeof value === 'string')
    result = Number(stripCommas ? value.replace(/,/g, '') : value);
  else return 0;
  return Number.isFinite(result) ? result : 0;
}

export function toNumber(value: unknown): number {
  return readNumber(value, false);
}

export function parseNumber(value: unknown): number {
  return readNumber(value, true);
}
