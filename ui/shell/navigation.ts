import type { Component } from 'vue';
import { CircleUserRound, MessageCircle, ShoppingBag, Store, UsersRound } from 'lucide-vue-next';

export type NavKey = 'home' | 'community' | 'mall' | 'messages' | 'profile';

export interface NavEntry {
  key: NavKey;
  path: string;
  icon: Component;
}

export const NAV_ENTRIES: readonly NavEntry[] = [
  { key: 'home', path: '/', icon: Store },
  { key: 'community', path: '/community', icon: UsersRound },
  { key: 'mall', path: '/mall', icon: ShoppingBag },
  { key: 'messages', path: '/messages', icon: MessageCircle },
  { key: 'profile', path: '/profile', icon: CircleUserRound },
];

// The profile entry also stands for its sub-pages (my posts, settings); orders light nothing.
export function isNavActive(key: NavKey, route: { name?: unknown; path: string }): boolean {
  return route.name === key || (key === 'profile' && route.path.startsWith('/profile'));
}
