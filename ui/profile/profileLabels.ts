// Labels the profile shows that the catalogue does not hold, in both languages, and the
// status labels of the member's publications.
import ko from '../shell/i18n/ko';
import zhHans from '../shell/i18n/zh-Hans';

export const PROFILE_LABELS = {
  'zh-Hans': {
    balanceRecharge: '充值',
    balanceCashApply: '提现申请',
    balanceCashPay: '提现完成',
    balanceCashDel: '取消提现',
    balanceOrderFreeze: '订单冻结',
    balanceOrderPay: '订单支付',
    balanceOrderCancel: '取消订单',
    balanceRefund: '退款',
    balanceOther: '余额变动',
    pointsRegist: '会员注册',
    pointsLogin: '登录',
    pointsComments: '商品评价',
    pointsOrder: '订单消费',
    pointsSystem: '积分管理',
    pointsPointOrder: '积分商城消费',
    pointsApp: '积分兑换',
    pointsSignIn: '每日签到',
    pointsOther: '积分变动',
    relationBlocked: '已屏蔽',
    relationPending: '申请中',
    relationAccepted: '好友',
    relationMember: '会员',
    published: '已发布',
    province: '吉林',
    city: '延边',
    reportPending: '处理中',
    reportHandled: '已处理',
    reportCancelled: '已取消',
  },
  ko: {
    balanceRecharge: '충전',
    balanceCashApply: '출금 신청',
    balanceCashPay: '출금 완료',
    balanceCashDel: '출금 취소',
    balanceOrderFreeze: '주문 금액 동결',
    balanceOrderPay: '주문 결제',
    balanceOrderCancel: '주문 취소',
    balanceRefund: '환불',
    balanceOther: '잔액 변동',
    pointsRegist: '회원가입',
    pointsLogin: '로그인',
    pointsComments: '상품 후기',
    pointsOrder: '주문 사용',
    pointsSystem: '포인트 관리',
    pointsPointOrder: '포인트몰 사용',
    pointsApp: '포인트 교환',
    pointsSignIn: '매일 출석',
    pointsOther: '포인트 변동',
    relationBlocked: '차단됨',
    relationPending: '요청 중',
    relationAccepted: '친구',
    relationMember: '회원',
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
