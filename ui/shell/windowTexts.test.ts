import { afterEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, nextTick } from 'vue';
import { flushPromises, mount } from '@vue/test-utils';
import { DIALOG_LABELS_COMMAND, EDIT_MENU_COMMAND, useWindowTexts } from './windowTexts';
import { createCatalogue } from './i18n';

const Probe = defineComponent({
  setup() {
    useWindowTexts();
    return () => null;
  },
});

afterEach(() => {
  delete window.__VORLANE_HOST__;
});

describe('useWindowTexts', () => {
  it('gives the host the menu and dialog texts in the interface language, again after a switch', async () => {
    const invoke = vi.fn(() => Promise.resolve(null));
    window.__VORLANE_HOST__ = { invoke };
    const catalogue = createCatalogue('ko');
    mount(Probe, { global: { plugins: [catalogue] } });
    await flushPromises();
    expect(invoke.mock.calls).toEqual([
      [
        EDIT_MENU_COMMAND,
        { cut: '잘라내기', copy: '복사', paste: '붙여넣기', selectAll: '모두 선택' },
      ],
      [DIALOG_LABELS_COMMAND, { accept: '확인', cancel: '취소' }],
    ]);

    catalogue.global.locale.value = 'zh-Hans';
    await nextTick();
    expect(invoke.mock.calls.slice(2)).toEqual([
      [EDIT_MENU_COMMAND, { cut: '剪切', copy: '复制', paste: '粘贴', selectAll: '全选' }],
      [DIALOG_LABELS_COMMAND, { accept: '确认', cancel: '取消' }],
    ]);
  });

  it('asks nothing outside the host and survives a refusal inside it', async () => {
    mount(Probe, { global: { plugins: [createCatalogue('ko')] } });
    window.__VORLANE_HOST__ = { invoke: vi.fn(() => Promise.reject(new Error('refused'))) };
    mount(Probe, { global: { plugins: [createCatalogue('zh-Hans')] } });
    await flushPromises();
    expect(window.__VORLANE_HOST__.invoke).toHaveBeenCalledTimes(2);
  });
});
