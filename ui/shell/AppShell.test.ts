import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory } from 'vue-router';
import { setSessionToken } from '../core/api';
import { useAuthStore } from '../core/authStore';
import type { AuthSession } from '../core/session';
import AppShell from './AppShell.vue';
import { createCatalogue } from './i18n';
import { createAppRouter } from './router';

function session(user: Partial<AuthSession['user']> = {}): AuthSession {
  return {
    token: 'tok',
    signedInAt: 1,
    user: { id: '7', username: 'u', displayName: '金美兰', mobile: '', avatar: '', ...user },
  };
}

let fetch: ReturnType<typeof vi.fn>;

function summaryReplies(...bodies: unknown[]) {
  fetch = vi.fn(async () => new Response(JSON.stringify(bodies.shift() ?? bodies.at(-1))));
  vi.stubGlobal('fetch', fetch);
}

async function mountShell(
  options: { path?: string; signedIn?: AuthSession; locale?: string } = {},
) {
  const pinia = createPinia();
  setActivePinia(pinia);
  if (options.signedIn) {
    const auth = useAuthStore();
    auth.session = options.signedIn;
    auth.initialized = true;
    setSessionToken(options.signedIn.token);
  }
  const router = createAppRouter(createMemoryHistory());
  await router.push(options.path ?? '/');
  await router.isReady();
  const i18n = createCatalogue(options.locale ?? 'zh-Hans');
  const wrapper = mount(AppShell, {
    global: { plugins: [pinia, router, i18n], stubs: { RouterView: true } },
  });
  await flushPromises();
  return { wrapper, router, i18n };
}

beforeEach(() => {
  summaryReplies({ code: 0, data: { categories: {} } });
});

afterEach(() => {
  vi.unstubAllGlobals();
  setSessionToken('');
});

describe('AppShell navigation', () => {
  it.each([
    ['/', 'home'],
    ['/community', 'community'],
    ['/mall', 'mall'],
    ['/messages', 'messages'],
    ['/profile', 'profile'],
    ['/profile/posts', 'profile'],
    ['/profile/settings/blocks', 'profile'],
    ['/profile/settings', 'profile'],
    ['/orders?state=10', null],
  ])('at %s marks %s active', async (path, key) => {
    const { wrapper } = await mountShell({ path });
    const active = wrapper.findAll('nav .active').map((link) => link.attributes('data-nav'));
    expect(active).toEqual(key ? [key] : []);
  });

  it('labels the entries in order and relabels them when the locale switches', async () => {
    const { wrapper, i18n } = await mountShell();
    const labels = () => wrapper.findAll('.nav-label').map((label) => label.text());
    expect(labels()).toEqual(['闲置', '社区', '商城', '消息', '我的']);
    expect(wrapper.find('nav').attributes('aria-label')).toBe('主菜单');
    i18n.global.locale.value = 'ko';
    await flushPromises();
    expect(labels()).toEqual(['중고', '커뮤니티', '쇼핑', '메시지', '내 정보']);
  });

  // Window-system tooltips (title) are drawn over the neighbouring entries and catch clicks;
  // the shell draws its own from data-tip, beside the control and transparent to the pointer.
  it('gives the icon controls drawn tooltips and no window-system ones', async () => {
    const { wrapper, i18n } = await mountShell();
    expect(wrapper.findAll('[title]')).toHaveLength(0);
    const tips = () => wrapper.findAll('[data-tip]').map((el) => el.attributes('data-tip'));
    expect(tips()).toEqual(['闲置', '社区', '商城', '消息', '我的', '通知']);
    i18n.global.locale.value = 'ko';
    await flushPromises();
    expect(tips()).toEqual(['중고', '커뮤니티', '쇼핑', '메시지', '내 정보', '알림']);
  });
});

describe('AppShell account block', () => {
  it('shows the signed-out state and asks for no summary', async () => {
    const { wrapper } = await mountShell();
    const footer = wrapper.get('a.sidebar-footer');
    expect(footer.attributes('href')).toBe('/profile');
    expect(footer.get('.account-name').text()).toBe('登录');
    expect(footer.get('.account-id').text()).toBe('需要登录');
    expect(footer.find('.avatar svg').exists()).toBe(true);
    expect(footer.find('.avatar-letter').exists()).toBe(false);
    expect(wrapper.find('.badge').exists()).toBe(false);
    expect(fetch).not.toHaveBeenCalled();
  });

  it.each([
    ['zh-Hans', '的小店', '用户', '用'],
    ['zh-Hans', '小店', '用户', '用'],
    ['ko', '的小店', '的小店', '的'],
    ['ko', '김서연', '김서연', '김'],
  ])(
    'under %s shows the name %s as %s with the letter %s',
    async (locale, displayName, name, letter) => {
      const { wrapper } = await mountShell({ signedIn: session({ displayName }), locale });
      expect(wrapper.get('.account-name').text()).toBe(name);
      expect(wrapper.get('.avatar-letter').text()).toBe(letter);
      expect(wrapper.get('.account-id').text()).toBe('ID 7');
    },
  );

  it('shows the avatar image when the member has one', async () => {
    const { wrapper } = await mountShell({
      signedIn: session({ avatar: 'https://img.example/a.png' }),
    });
    expect(wrapper.get('.avatar img').attributes('src')).toBe('https://img.example/a.png');
  });

  it('follows the account link from the bell', async () => {
    const { wrapper, router } = await mountShell({ path: '/mall' });
    const bell = wrapper.get('[aria-label="通知"]');
    await bell.trigger('click');
    await flushPromises();
    expect(router.currentRoute.value.path).toBe('/profile');
  });
});

describe('AppShell unread badge', () => {
  const counts = (...values: unknown[]) => ({
    code: 0,
    data: {
      categories: Object.fromEntries(
        ['system', 'interaction', 'activity', 'mall', 'community'].map((key, i) => [
          key,
          { count: values[i] },
        ]),
      ),
    },
  });

  it('sums the summary counts, uncapped, and asks again on a locale switch', async () => {
    summaryReplies(counts(3, '95', undefined, 'x', 4), counts(1));
    const { wrapper, i18n } = await mountShell({ signedIn: session() });
    expect(wrapper.get('[data-nav="messages"] .badge').text()).toBe('102');
    expect(String(fetch.mock.calls[0][0])).toMatch(
      /\/member_message_center\/summary\?locale=zh-Hans&lang=zh-Hans$/,
    );
    i18n.global.locale.value = 'ko';
    await flushPromises();
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(String(fetch.mock.calls[1][0])).toMatch(/locale=ko&lang=ko$/);
    expect(wrapper.get('.badge').text()).toBe('1');
  });

  it('hides the badge when the counts sum to 0 or the summary fails', async () => {
    summaryReplies(counts(0, 0, 0, 0, 0), { code: 500, data: { error: 'down' } });
    const { wrapper, i18n } = await mountShell({ signedIn: session() });
    expect(wrapper.find('.badge').exists()).toBe(false);
    i18n.global.locale.value = 'ko';
    await flushPromises();
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(wrapper.find('.badge').exists()).toBe(false);
  });

  it('drops the badge without a request on sign-out', async () => {
    summaryReplies(counts(2));
    const { wrapper } = await mountShell({ signedIn: session() });
    expect(wrapper.get('.badge').text()).toBe('2');
    await useAuthStore().signOut();
    await flushPromises();
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(wrapper.find('.badge').exists()).toBe(false);
  });
});

describe('AppShell publish button', () => {
  it('opens the publish dialog and closes it on its close event', async () => {
    const { wrapper } = await mountShell();
    const dialog = () => wrapper.findComponent({ name: 'PublishDialog' });
    expect(dialog().exists()).toBe(false);
    await wrapper.get('button.publish-button').trigger('click');
    await vi.waitFor(
      async () => {
        await flushPromises();
        expect(dialog().props('open')).toBe(true);
        // The dialog is loaded lazily; a busy machine takes longer than the default second.
      },
      { timeout: 10_000 },
    );
    dialog().vm.$emit('close');
    await flushPromises();
    expect(dialog().props('open')).toBe(false);
  });
});
