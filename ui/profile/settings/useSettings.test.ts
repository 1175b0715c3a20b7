import { flushPromises } from '@vue/test-utils';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, ref } from 'vue';
import { deferred } from '../../core/deferred';
import { createCatalogue } from '../../shell/i18n';
import type { SettingsSection } from '../profileLinks';
import {
  loadNotificationSetting,
  loadSafetyLists,
  openExternal,
  releaseBlock,
  saveNotificationSetting,
  sendFeedback,
} from './settingsApi';
import { useSettings } from './useSettings';

vi.mock('./settingsApi', () => ({
  loadNotificationSetting: vi.fn(),
  saveNotificationSetting: vi.fn(),
  sendFeedback: vi.fn(),
  loadSafetyLists: vi.fn(),
  releaseBlock: vi.fn(),
  openExternal: vi.fn(),
}));

const i18n = createCatalogue('zh-Hans');
const t = (key: string) => i18n.global.t(key);
const block = { id: '5', authorName: '老朴', title: '', reason: '隐藏卖家内容', date: '' };

function setup(start: SettingsSection, signedIn = true) {
  const section = ref<SettingsSection>(start);
  const locale = ref('zh-Hans');
  const settings = effectScope().run(() => useSettings(section, locale, ref(signedIn), t))!;
  return { section, locale, settings, state: settings.state };
}

beforeEach(() => {
  vi.resetAllMocks();
  vi.mocked(loadSafetyLists).mockResolvedValue({ blocks: [block], reports: [] });
  vi.mocked(loadNotificationSetting).mockResolvedValue(true);
});

describe('useSettings', () => {
  it('loads what the section shows, both safety lists for either of their sections', async () => {
    const { section, state } = setup('preferences');
    await flushPromises();
    expect(loadNotificationSetting).not.toHaveBeenCalled();
    expect(loadSafetyLists).not.toHaveBeenCalled();

    vi.mocked(loadNotificationSetting).mockResolvedValue(false);
    section.value = 'notifications';
    await flushPromises();
    expect(state.notificationsEnabled).toBe(false);

    section.value = 'reports';
    await flushPromises();
    expect(state.blocks).toEqual([block]);

    vi.mocked(loadSafetyLists).mockRejectedValue(new Error('API_ERROR'));
    section.value = 'blocks';
    await flushPromises();
    expect(state.error).toBe('无法加载设置数据。');
    expect(state.blocks).toEqual([block]);
    expect(state.busy).toBe(false);
  });

  it('loads nothing without a session', async () => {
    setup('blocks', false);
    await flushPromises();
    expect(loadSafetyLists).not.toHaveBeenCalled();
  });

  it.each<[boolean, boolean, boolean, string]>([
    [false, true, false, '通知设置已保存到账号。'],
    [true, true, true, '通知设置已保存到账号。'],
    [false, false, true, '无法保存通知设置。'],
    [true, false, false, '无法保存通知设置。'],
  ])('switching to %s, saved %s, shows %s', async (next, saved, shown, line) => {
    if (saved) vi.mocked(saveNotificationSetting).mockResolvedValue();
    else vi.mocked(saveNotificationSetting).mockRejectedValue(new Error('API_ERROR'));
    const { settings, state } = setup('notifications');
    await flushPromises();
    await settings.setNotifications(next);
    expect(saveNotificationSetting).toHaveBeenCalledWith(next);
    expect(state.notificationsEnabled).toBe(shown);
    expect(saved ? state.notice : state.error).toBe(line);
  });

  it('releases a block without asking and drops its row', async () => {
    const { settings, state } = setup('blocks');
    await flushPromises();
    await settings.release(block);
    expect(releaseBlock).toHaveBeenCalledWith('5');
    expect(state.blocks).toEqual([]);

    vi.mocked(releaseBlock).mockRejectedValue(new Error('API_ERROR'));
    state.blocks = [block];
    await settings.release(block);
    expect(state.blocks).toEqual([block]);
    expect(state.error).toBe('操作失败，请稍后重试。');
  });

  it('sends trimmed feedback only when there is text, keeping it on failure', async () => {
    const { settings, state } = setup('support');
    state.feedback = '   ';
    await settings.submitFeedback();
    expect(sendFeedback).not.toHaveBeenCalled();

    vi.mocked(sendFeedback).mockRejectedValueOnce(new Error('API_ERROR'));
    state.feedback = '  希望增加夜间模式 ';
    await settings.submitFeedback();
    expect(state.error).toBe('无法提交反馈。');
    expect(state.feedback).toBe('  希望增加夜间模式 ');

    await settings.submitFeedback();
    expect(sendFeedback).toHaveBeenLastCalledWith('希望增加夜间模式');
    expect(state.feedback).toBe('');
    expect(state.notice).toBe('反馈已提交。');
    expect(state.busy).toBe(false);
  });

  it.each<[string, string, string]>([
    ['zh-Hans', 'privacy', 'lang=zh'],
    ['ko', 'service', 'lang=ko'],
  ])('opens documents in the active language (%s %s)', async (active, kind, lang) => {
    const { settings, locale, state } = setup('terms');
    locale.value = active;
    await settings.openDocument(kind as 'service' | 'privacy');
    const url = vi.mocked(openExternal).mock.calls[0][0];
    expect(url).toContain(`/v1/document/${kind}?format=html&${lang}`);

    vi.mocked(openExternal).mockRejectedValueOnce(new Error('refused'));
    await settings.openDocument('service');
    expect(state.error).toBe('无法打开隐私与服务条款页面。');
  });

  // A send is running when the member moves to the blocks and back: the blocks load and the
  // send end in either order.
  it.each(['send', 'load'] as const)(
    'busy holds while anything runs, and no second send starts (the %s ends first)',
    async (firstDone) => {
      const send = deferred<void>();
      const load = deferred<{ blocks: (typeof block)[]; reports: [] }>();
      vi.mocked(sendFeedback).mockReturnValueOnce(send.promise);
      vi.mocked(loadSafetyLists).mockReturnValue(load.promise);
      const { settings, section, state } = setup('support');
      state.feedback = '夜间模式';
      const sending = settings.submitFeedback();
      section.value = 'blocks';
      await flushPromises();
      section.value = 'support';
      await flushPromises();
      section.value = 'blocks';
      await flushPromises();
      expect(state.busy).toBe(true);
      await settings.submitFeedback();
      expect(sendFeedback).toHaveBeenCalledTimes(1);

      if (firstDone === 'send') send.resolve();
      else load.resolve({ blocks: [block], reports: [] });
      await flushPromises();
      expect(state.busy).toBe(true);
      send.resolve();
      load.resolve({ blocks: [block], reports: [] });
      await sending;
      await flushPromises();
      expect(state.busy).toBe(false);
      expect(state.feedback).toBe('');
    },
  );
});
