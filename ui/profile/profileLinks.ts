// Where the profile's shortcuts and menu lead.
import type { RouteLocationRaw } from 'vue-router';
import type { MemberSummary } from './memberSummary';

export type ToolsMode = 'balance' | 'points' | 'vouchers' | 'favorites' | 'friends';

export interface CounterTile {
  mode: ToolsMode;
  labelKey: string;
  field: keyof MemberSummary;
}

export const COUNTERS: readonly CounterTile[] = [
  { mode: 'balance', labelKey: 'profile.balance', field: 'balance' },
  { mode: 'points', labelKey: 'profile.points', field: 'points' },
  { mode: 'vouchers', labelKey: 'profile.vouchers', field: 'vouchers' },
  { mode: 'favorites', labelKey: 'profile.favorites', field: 'favorites' },
  { mode: 'friends', labelKey: 'profile.friends', field: 'friends' },
];

export interface OrderTile {
  state: string;
  labelKey: string;
  field: keyof MemberSummary;
}

export const ORDER_TILES: readonly OrderTile[] = [
  { state: '1', labelKey: 'profile.pendingPayment', field: 'pendingPayment' },
  { state: '2', labelKey: 'profile.pendingShipment', field: 'pendingShipment' },
  { state: '3', labelKey: 'profile.pendingReceipt', field: 'pendingReceipt' },
  { state: '5', labelKey: 'profile.pendingReview', field: 'pendingReview' },
];

export function ordersLink(state: string): RouteLocationRaw {
  return { path: '/orders', query: { state } };
}

export const SETTINGS_SECTIONS = [
  'preferences',
  'notifications',
  'addresses',
  'terms',
  'blocks',
  'reports',
  'support',
] as const;

export type SettingsSection = (typeof SETTINGS_SECTIONS)[number];

export function settingsLink(section: SettingsSection): string {
  return `/profile/settings/${section}`;
}
