import { createRouter, createWebHashHistory } from 'vue-router';
import type { RouteRecordRaw, RouterHistory } from 'vue-router';
import AppShell from './AppShell.vue';
import HomeView from '../market/HomeView.vue';
import { enterOrders } from '../mall/ordersEntry';

// The market is the start route and ships in the first bundle; every other view loads on demand.
export const routes: RouteRecordRaw[] = [
  {
    path: '/',
    component: AppShell,
    children: [
      { path: '', name: 'home', component: HomeView },
      {
        path: 'community',
        name: 'community',
        component: () => import('../community/CommunityView.vue'),
      },
      { path: 'mall', name: 'mall', component: () => import('../mall/MallView.vue') },
      {
        path: 'messages',
        name: 'messages',
        component: () => import('../messages/MessagesView.vue'),
      },
      {
        path: 'orders',
        name: 'orders',
        component: () => import('../mall/OrdersView.vue'),
        beforeEnter: enterOrders,
      },
      { path: 'profile', name: 'profile', component: () => import('../profile/ProfileView.vue') },
      {
        path: 'profile/posts',
        name: 'profile-posts',
        component: () => import('../profile/MyPostsView.vue'),
      },
      {
        path: 'profile/settings/:section?',
        name: 'profile-settings',
        component: () => import('../profile/ProfileSettingsView.vue'),
      },
    ],
  },
];

export function createAppRouter(history: RouterHistory = createWebHashHistory()) {
  return createRouter({ history, routes });
}
