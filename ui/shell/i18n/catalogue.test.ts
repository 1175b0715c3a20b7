import { describe, expect, it } from 'vitest';
import { createI18n } from 'vue-i18n';
import { createParser } from '@intlify/message-compiler';
import zhHans from './zh-Hans';
import ko from './ko';

type Entry = string | readonly string[];
type Tree = { readonly [name: string]: Entry | Tree };

const locales = { 'zh-Hans': zhHans as Tree, ko: ko as Tree };

function flatten(tree: Tree, prefix = '', out = new Map<string, Entry>()): Map<string, Entry> {
  for (const [name, value] of Object.entries(tree)) {
    const key = prefix ? `${prefix}.${name}` : name;
    if (typeof value === 'string' || Array.isArray(value)) out.set(key, value as Entry);
    else flatten(value as Tree, key, out);
  }
  return out;
}

const flat = { 'zh-Hans': flatten(locales['zh-Hans']), ko: flatten(locales.ko) };

// Every text as vue-i18n will read it: lists contribute one text per index.
function texts(entries: Map<string, Entry>): [string, string][] {
  return [...entries].flatMap(([key, value]) =>
    typeof value === 'string'
      ? [[key, value] as [string, string]]
      : value.map((text, i) => [`${key}.${i}`, text] as [string, string]),
  );
}

// Node types of the message compiler's AST that a plain catalogue text may hold:
// Resource, Message, Text, Named and Literal (an escaped character).
const RESOURCE = 0;
const MESSAGE = 2;
const TEXT = 3;
const NAMED = 4;
const LITERAL = 9;
const ALLOWED_NODES = new Set([RESOURCE, MESSAGE, TEXT, NAMED, LITERAL]);

interface AstNode {
  type: number;
  key?: string;
  body?: AstNode;
  items?: AstNode[];
  cases?: AstNode[];
}

function parse(source: string): { errors: string[]; nodeTypes: Set<number>; names: string[] } {
  const errors: string[] = [];
  const parser = createParser({ onError: (err) => errors.push(err.message) });
  const nodeTypes = new Set<number>();
  const names: string[] = [];
  const walk = (node: AstNode | undefined): void => {
    if (!node) return;
    nodeTypes.add(node.type);
    if (node.type === NAMED && node.key !== undefined) names.push(node.key);
    walk(node.body);
    node.items?.forEach(walk);
    node.cases?.forEach(walk);
  };
  walk(parser.parse(source) as unknown as AstNode);
  return { errors, nodeTypes, names: [...new Set(names)].sort() };
}

// The only placeholders the catalogue carries; every other text has none.
const PLACEHOLDERS: Record<string, string[]> = {
  'searchAssist.remove': ['keyword'],
  'account.addressCount': ['count'],
  'community.resultCount': ['count'],
  'mall.stock': ['count'],
  'messages.subtitle': ['count'],
  'posts.hours': ['count'],
  'posts.minutes': ['count'],
  'posts.bumpWait': ['time'],
  'posts.hoursMinutes': ['hours', 'minutes'],
  'memberTools.voucherMinimum': ['value'],
  'auth.qrExpires': ['seconds'],
  'auth.resendCountdown': ['seconds'],
  'auth.codeSentHint': ['phone'],
};

const RECOMMENDATIONS = [
  'home.searchRecommendations',
  'community.searchRecommendations',
  'mall.searchRecommendations',
];

describe('message catalogue', () => {
  it('gives both locales the same keys, namespaces in the same order', () => {
    expect([...flat.ko.keys()]).toEqual([...flat['zh-Hans'].keys()]);
    expect(Object.keys(locales.ko)).toEqual(Object.keys(locales['zh-Hans']));
    expect(Object.keys(locales['zh-Hans']).slice(0, 3)).toEqual(['appName', 'appTagline', 'nav']);
  });

  it('keeps every entry a non-blank text, and lists only where recommendations are', () => {
    for (const [locale, entries] of Object.entries(flat)) {
      for (const [key, value] of entries) {
        const isList = RECOMMENDATIONS.includes(key);
        expect(Array.isArray(value), `${locale} ${key}`).toBe(isList);
        for (const text of typeof value === 'string' ? [value] : value) {
          expect(text.trim(), `${locale} ${key}`).not.toBe('');
          expect(text, `${locale} ${key}`).toBe(text.trim());
        }
      }
    }
  });

  it.each(RECOMMENDATIONS)('%s holds six distinct texts in each locale', (key) => {
    for (const entries of Object.values(flat)) {
      const list = entries.get(key) as readonly string[];
      expect(list).toHaveLength(6);
      expect(new Set(list).size).toBe(6);
    }
  });

  it.each(Object.keys(locales))('%s: every text compiles as a plain message', (locale) => {
    for (const [key, text] of texts(flat[locale as keyof typeof flat])) {
      const { errors, nodeTypes } = parse(text);
      expect(errors, `${locale} ${key}: ${text}`).toEqual([]);
      // A stray "|" would make a plural, "@" a linked message, "{0}" a list slot.
      for (const type of nodeTypes) expect(ALLOWED_NODES.has(type), `${locale} ${key}`).toBe(true);
    }
  });

  it('uses the same placeholders in both locales, and only the named ones', () => {
    const zhTexts = new Map(texts(flat['zh-Hans']));
    for (const [key, koText] of texts(flat.ko)) {
      const zhNames = parse(zhTexts.get(key) ?? '').names;
      expect(parse(koText).names, key).toEqual(zhNames);
      expect(zhNames, key).toEqual(PLACEHOLDERS[key] ?? []);
    }
  });

  it('renders every text through vue-i18n with its named arguments', () => {
    const i18n = createI18n({
      legacy: false,
      locale: 'zh-Hans',
      fallbackLocale: 'zh-Hans',
      missingWarn: false,
      fallbackWarn: false,
      messages: { 'zh-Hans': zhHans, ko },
    });
    const { t } = i18n.global;
    for (const locale of ['zh-Hans', 'ko'] as const) {
      i18n.global.locale.value = locale;
      for (const [key, source] of texts(flat[locale])) {
        const names = PLACEHOLDERS[key] ?? [];
        const args = Object.fromEntries(names.map((name) => [name, `<${name}:7>`]));
        const shown = t(key, args);
        const expected = source.replace(
          /\{'([^']*)'\}|\{(\w+)\}/g,
          (_, literal: string | undefined, name: string) => literal ?? args[name],
        );
        expect(shown, `${locale} ${key}`).toBe(expected);
      }
    }
  });

  it('reads recommendation members by index and falls back to zh-Hans for a missing key', () => {
    const i18n = createI18n({
      legacy: false,
      locale: 'ko',
      fallbackLocale: 'zh-Hans',
      missingWarn: false,
      fallbackWarn: false,
      messages: { 'zh-Hans': { ...zhHans, onlyHere: '仅中文' }, ko },
    });
    const { t } = i18n.global;
    expect(t('home.searchRecommendations.0')).toBe('아이폰');
    expect(t('mall.searchRecommendations.5')).toBe('오늘의 특가');
    expect(t('posts.hoursMinutes', { hours: 2, minutes: 5 })).toBe('2시간 5분');
    expect(t('onlyHere')).toBe('仅中文');
    i18n.global.locale.value = 'zh-Hans';
    expect(t('community.searchRecommendations.3')).toBe('同城活动');
    expect(t('searchAssist.remove', { keyword: '冰箱' })).toBe('删除 冰箱 搜索记录');
  });
});
