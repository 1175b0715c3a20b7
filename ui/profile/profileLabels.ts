// Labels the profile shows that the catalogue does not hold, in both languages, and the
// status labels of the member's publications.
import ko from '../shell/i18n/ko';
import zhHans from '../shell/i18n/zh-Hans';

export const PROFILE_LABELS = {
  'zh-Hans': {
    published: '已发布',
    province: '吉林',
    city: '延边',
    reportPending: '处理中',
    reportHandled: '已处理',
    reportCancelled: '已取消',
  },
  ko: {
    published: '게시 중',
    province: '지린성',
    city: '연변',
    reportPending: '처리 중',
    reportHandled: '처리 완료',
    reportCancelled: '취소',
  },
} as const;

export type ProfileLabel = keyof (typeof PROFILE_LABELS)['zh-Hans'];

export function profileLabel(name: ProfileLabel, locale: string): string {
  return PROFILE_LABELS[locale === 'ko' ? 'ko' : 'zh-Hans'][name];
}

export const TRADE_STATUSES = ['available', 'reserved', 'paused', 'completed'] as const;
export type TradeStatus = (typeof TRADE_STATUSES)[number];

export const TRADE_STATUS_KEYS: Record<TradeStatus, string> = {
  available: 'posts.statusAvailable',
  reserved: 'posts.statusReserved',
  paused: 'posts.statusPaused',
  completed: 'posts.statusCompleted',
};

const STATUS_FIELDS: Record<
  TradeStatus,
  'statusAvailable' | 'statusReserved' | 'statusPaused' | 'statusCompleted'
> = {
  available: 'statusAvailable',
  reserved: 'statusReserved',
  paused: 'statusPaused',
  completed: 'statusCompleted',
};

export function isTradeStatus(value: string): value is TradeStatus {
  return (TRADE_STATUSES as readonly string[]).includes(value);
}

/** A trade status's label; an unknown code reads as "available". */
export function tradeStatusLabel(code: string, locale: string): string {
  const catalogue = locale === 'ko' ? ko : zhHans;
  return catalogue.posts[STATUS_FIELDS[isTradeStatus(code) ? code : 'available']];
}
