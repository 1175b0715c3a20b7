import { describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { createPinia } from 'pinia';
import { createMemoryHistory } from 'vue-router';
import App from './App.vue';
import { createCatalogue } from './i18n';
import { createAppRouter } from './router';

describe('App', () => {
  it('applies the preferences once mounted and shows the shell with the start route', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(() => new Promise(() => undefined)),
    );
    localStorage.setItem('vorlane.locale', 'ko');
    document.documentElement.lang = 'en';
    const router = createAppRouter(createMemoryHistory());
    await router.push('/mall');
    const wrapper = mount(App, {
      global: { plugins: [createPinia(), router, createCatalogue('ko')] },
    });
    await flushPromises();
    expect(document.documentElement.lang).toBe('ko');
    expect(document.documentElement.dataset.theme).toBe('light');
    expect(wrapper.find('.app-shell .window-drag-region').exists()).toBe(true);
    const mall = wrapper.get('[data-nav="mall"]');
    expect([mall.classes('active'), mall.text()]).toEqual([true, '쇼핑']);
    vi.unstubAllGlobals();
  });
});
