// Ledger types, point stages and friend relations by their service codes.
import { profileLabel, type ProfileLabel } from '../profileLabels';

const BALANCE_TYPES: Record<string, ProfileLabel> = {
  recharge: 'balanceRecharge',
  cash_apply: 'balanceCashApply',
  cash_pay: 'balanceCashPay',
  cash_del: 'balanceCashDel',
  order_freeze: 'balanceOrderFreeze',
  order_pay: 'balanceOrderPay',
  order_cancel: 'balanceOrderCancel',
  order_comb_pay: 'balanceOrderPay',
  refund: 'balanceRefund',
  other: 'balanceOther',
};

const POINT_STAGES: Record<string, ProfileLabel> = {
  regist: 'pointsRegist',
  login: 'pointsLogin',
  comments: 'pointsComments',
  order: 'pointsOrder',
  system: 'pointsSystem',
  pointorder: 'pointsPointOrder',
  app: 'pointsApp',
  signin: 'pointsSignIn',
  other: 'pointsOther',
};

const RELATIONS: Record<string, ProfileLabel> = {
  blocked: 'relationBlocked',
  pending: 'relationPending',
  requested: 'relationPending',
  accepted: 'relationAccepted',
};

function lookup(
  table: Record<string, ProfileLabel>,
  code: string,
  other: ProfileLabel,
): ProfileLabel {
  const key = code.toLowerCase();
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : other;
}

export function balanceTypeLabel(type: string, locale: string): string {
  return profileLabel(lookup(BALANCE_TYPES, type, 'balanceOther'), locale);
}

export function pointStageLabel(stage: string, locale: string): string {
  return profileLabel(lookup(POINT_STAGES, stage, 'pointsOther'), locale);
}

export function relationLabel(relation: string, locale: string): string {
  return profileLabel(lookup(RELATIONS, relation, 'relationMember'), locale);
}
