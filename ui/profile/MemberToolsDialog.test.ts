import { flushPromises, mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../core/authStore';
import { deferred } from '../core/deferred';
import { createCatalogue } from '../shell/i18n';
import MemberToolsDialog from './MemberToolsDialog.vue';
import type { ToolsMode } from './profileLinks';
import { buildFavoritesPage } from './tools/favoriteEntry';
import { buildFriends } from './tools/friendEntry';
import { removeFavorite } from './tools/memberToolsApi';
import { buildHeldVouchers, buildVoucherTemplates } from './tools/voucherEntry';

vi.mock('vue-router', () => ({ useRouter: () => ({ push: vi.fn() }) }));
vi.mock('./tools/memberToolsApi', () => ({
  loadBalanceLog: vi.fn(async () => ({ entries: [], hasMore: true })),
  loadPointsLog: vi.fn(async () => ({ entries: [], hasMore: false })),
  loadPointsRule: vi.fn(async () => ({ registration: 200, login: 10, review: 50, orderRate: 10 })),
  loadFavorites: vi.fn(async () => ({
    entries: buildFavoritesPage([{ items_id: 1, items_price: 5 }], [{ target_id: 2 }], 'zh-Hans'),
    hasMore: false,
  })),
  loadFriends: vi.fn(async () => buildFriends([{ member_id: 2, raw_name: '朴志勇' }], 'zh-Hans')),
  loadHeldVouchers: vi.fn(async () => ({
    entries: buildHeldVouchers([{ voucher_id: 1, voucher_price: 5 }], 'zh-Hans'),
    hasMore: true,
  })),
  loadVoucherTemplates: vi.fn(async () =>
    buildVoucherTemplates([{ voucher_t_id: 9, can_receive: 1 }], 'zh-Hans'),
  ),
  removeFavorite: vi.fn(),
}));

afterEach(() => {
  document.body.innerHTML = '';
});

async function mountDialog(mode: ToolsMode) {
  const pinia = createPinia();
  setActivePinia(pinia);
  useAuthStore().session = {
    token: 'tok',
    signedInAt: 1,
    user: { id: '1', username: 'u', displayName: 'u', mobile: '', avatar: '' },
  };
  const opener = document.createElement('button');
  document.body.append(opener);
  opener.focus();
  const wrapper = mount(MemberToolsDialog, {
    props: { open: true, mode },
    attachTo: document.body,
    global: { plugins: [pinia, createCatalogue('zh-Hans')] },
  });
  await flushPromises();
  return { wrapper, opener };
}

describe('member tools dialog', () => {
  it.each<ToolsMode>(['balance', 'points', 'favorites', 'friends', 'vouchers'])(
    '%s: labelled, every control named, focus kept and returned',
    async (mode) => {
      const { wrapper, opener } = await mountDialog(mode);
      const dialog = document.querySelector<HTMLElement>('[role="dialog"]')!;
      const title = document.getElementById(dialog.getAttribute('aria-labelledby')!);
      expect(title?.textContent?.trim()).not.toBe('');
      for (const control of dialog.querySelectorAll<HTMLElement>('button, input')) {
        const name = control.getAttribute('aria-label') || control.textContent?.trim();
        expect(name, control.outerHTML).toBeTruthy();
      }
      expect(document.activeElement?.classList.contains('tools-close')).toBe(true);
      // Shift+Tab from the first control wraps to the last one inside the dialog.
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab', shiftKey: true }));
      expect(dialog.contains(document.activeElement)).toBe(true);
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
      expect(wrapper.emitted('close')).toHaveLength(1);
      await wrapper.setProps({ open: false });
      expect(document.activeElement).toBe(opener);
      wrapper.unmount();
    },
  );

  it('shows no further-page button on the available voucher tab', async () => {
    const { wrapper } = await mountDialog('vouchers');
    expect(document.querySelector('.tools-more')).not.toBeNull();
    document.querySelector<HTMLElement>('[data-tab="available"]')!.click();
    await flushPromises();
    expect(document.querySelector('.tools-more')).toBeNull();
    wrapper.unmount();
  });

  it('while one entry is being removed every other remove button is disabled too', async () => {
    const removing = deferred<void>();
    vi.mocked(removeFavorite).mockReturnValueOnce(removing.promise);
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const { wrapper } = await mountDialog('favorites');
    const buttons = () => [...document.querySelectorAll<HTMLButtonElement>('.favorite-remove')];
    expect(buttons().map((button) => button.disabled)).toEqual([false, false]);
    buttons()[0].click();
    await flushPromises();
    expect(buttons().map((button) => button.disabled)).toEqual([true, true]);
    removing.resolve();
    await flushPromises();
    expect(buttons().map((button) => button.disabled)).toEqual([false]);
    expect(document.querySelector('.tools-notice')?.textContent).toBe('已取消收藏。');
    wrapper.unmount();
  });
});
