// Keyword history of a channel's search field, kept per channel and locale in local storage.

export const HISTORY_LIMIT = 8;
export const RECOMMENDATION_LIMIT = 8;
export const KEYWORD_MAX_LENGTH = 60;
const KEY_PREFIX = 'vorlane.search.history.';

export function historyStorageKey(storageKey: string): string {
  return KEY_PREFIX + storageKey;
}

/** Collapses white space, trims and cuts to 60 UTF-16 code units. */
export function normaliseKeyword(value: unknown): string {
  const text = value === undefined || value === null ? '' : String(value);
  return text.replace(/\s+/g, ' ').trim().slice(0, KEYWORD_MAX_LENGTH);
}

function foldCase(text: string): string {
  return text.toLocaleLowerCase();
}

/** Reads a stored history; anything unreadable counts as empty. Duplicates are kept as stored. */
export function loadHistory(storageKey: string, storage: Storage = localStorage): string[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(storage.getItem(historyStorageKey(storageKey)) ?? '[]');
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed
    .map(normaliseKeyword)
    .filter((entry) => entry !== '')
    .slice(0, HISTORY_LIMIT);
}

export function saveHistory(
  storageKey: string,
  history: readonly string[],
  storage: Storage = localStorage,
): void {
  try {
    storage.setItem(historyStorageKey(storageKey), JSON.stringify(history));
  } catch {
    // Quota or privacy mode: the in-memory history still changes.
  }
}

/** The history with the keyword put first; returns the same list when the keyword is blank. */
export function withKeyword(history: readonly string[], keyword: unknown): string[] {
  const normalised = normaliseKeyword(keyword);
  if (!normalised) return [...history];
  const folded = foldCase(normalised);
  const rest = history.filter((entry) => foldCase(entry) !== folded);
  return [normalised, ...rest].slice(0, HISTORY_LIMIT);
}

/** Removes exact (case-sensitive) matches only. */
export function withoutKeyword(history: readonly string[], keyword: string): string[] {
  return history.filter((entry) => entry !== keyword);
}

export function visibleRecommendations(
  recommendations: readonly unknown[],
  history: readonly string[],
): string[] {
  const taken = new Set(history.map(foldCase));
  const shown: string[] = [];
  const seen = new Set<string>();
  for (const entry of recommendations) {
    const keyword = normaliseKeyword(entry);
    if (!keyword || seen.has(keyword) || taken.has(foldCase(keyword))) continue;
    seen.add(keyword);
    shown.push(keyword);
    if (shown.length === RECOMMENDATION_LIMIT) break;
  }
  return shown;
}
