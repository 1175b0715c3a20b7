import type zhHans from './zh-Hans';

/** The search recommendation chips: always six, read by index 0 to 5. */
export type Recommendations = readonly [string, string, string, string, string, string];

export interface CatalogueTree {
  [name: string]: string | Recommendations | CatalogueTree;
}

type Widen<T> = T extends string
  ? string
  : T extends Recommendations
    ? Recommendations
    : { [K in keyof T]: Widen<T[K]> };

/** The shape every locale must match exactly: the default locale's keys with any texts. */
export type Catalogue = Widen<typeof zhHans>;

export type CatalogueLocale = 'zh-Hans' | 'ko';
