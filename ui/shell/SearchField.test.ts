import { mount, type VueWrapper } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createCatalogue } from './i18n';
import SearchField from './SearchField.vue';

const KEY = 'vorlane.search.history.market-zh-Hans';
let wrapper: VueWrapper | undefined;

function mountField(props: Record<string, unknown> = {}) {
  wrapper = mount(SearchField, {
    props: {
      modelValue: '',
      placeholder: 'p',
      storageKey: 'market-zh-Hans',
      recommendations: ['冰箱', '桌椅'],
      'onUpdate:modelValue': (value: string) => wrapper?.setProps({ modelValue: value }),
      ...props,
    },
    global: { plugins: [createCatalogue('zh-Hans')] },
    attachTo: document.body,
  });
  return wrapper;
}

function stored(key = KEY) {
  return JSON.parse(localStorage.getItem(key) ?? 'null');
}

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  vi.useRealTimers();
});

describe('SearchField', () => {
  it('searches on Enter with the normalised keyword and closes the panel', async () => {
    const w = mountField();
    const input = w.find('input');
    await input.trigger('focus');
    expect(w.classes()).toContain('suggestions-open');
    await input.setValue('  old   sofa ');
    await input.trigger('keydown', { key: 'Enter' });
    expect(w.emitted('search')).toEqual([['old sofa']]);
    expect(w.emitted('update:modelValue')?.at(-1)).toEqual(['old sofa']);
    expect(stored()).toEqual(['old sofa']);
    expect(w.classes()).not.toContain('suggestions-open');
  });

  it.each([
    ['composing', { key: 'Enter', isComposing: true }],
    ['input method key', { key: 'Enter', keyCode: 229 }],
  ])('does not search on Enter while an input method is %s', async (_name, init) => {
    const w = mountField();
    const input = w.find('input');
    await input.setValue('二手');
    await input.trigger('keydown', init);
    expect(w.emitted('search')).toBeUndefined();
    await input.trigger('keydown', { key: 'Enter' });
    expect(w.emitted('search')).toEqual([['二手']]);
  });

  it('sends nothing and stores nothing for a blank keyword', async () => {
    const w = mountField({ modelValue: '   ' });
    await w.find('input').trigger('keydown', { key: 'Enter' });
    expect(w.emitted('search')).toBeUndefined();
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it('remembers a typed keyword 120 ms after the focus leaves, without searching', async () => {
    const w = mountField();
    const input = w.find('input');
    await input.trigger('focus');
    await input.setValue('bike');
    await input.trigger('blur');
    await vi.advanceTimersByTimeAsync(119);
    expect(w.classes()).toContain('suggestions-open');
    await vi.advanceTimersByTimeAsync(1);
    expect(w.classes()).not.toContain('suggestions-open');
    expect(stored()).toEqual(['bike']);
    expect(w.emitted('search')).toBeUndefined();
  });

  it('picks a recommendation, removes and clears history, and hides recommended keywords', async () => {
    localStorage.setItem(KEY, JSON.stringify(['冰箱', 'Desk']));
    const w = mountField();
    await w.find('input').trigger('focus');
    expect(w.findAll('.search-recommended .search-chip').map((c) => c.text())).toEqual(['桌椅']);

    await w.find('.search-chip-remove').trigger('click');
    expect(stored()).toEqual(['Desk']);
    expect(w.emitted('search')).toBeUndefined();
    expect(w.classes()).toContain('suggestions-open');
    expect(w.find('.search-chip-remove').attributes('aria-label')).toBe('删除 Desk 搜索记录');

    await w.find('.search-clear-all').trigger('click');
    expect(localStorage.getItem(KEY)).toBe('[]');

    await w.find('input').trigger('blur');
    await w.findAll('.search-recommended .search-chip')[0].trigger('click');
    expect(w.emitted('search')).toEqual([['冰箱']]);
    await vi.advanceTimersByTimeAsync(500);
    expect(stored()).toEqual(['冰箱']);
  });

  it('switches to the history of the new locale at once', async () => {
    localStorage.setItem(KEY, JSON.stringify(['冰箱']));
    localStorage.setItem('vorlane.search.history.market-ko', JSON.stringify(['냉장고']));
    const w = mountField({ recommendations: [] });
    await w.find('input').trigger('focus');
    expect(w.find('.search-history').text()).toContain('冰箱');
    await w.setProps({ storageKey: 'market-ko' });
    expect(w.find('.search-history').text()).toContain('냉장고');
    expect(w.find('.search-history').text()).not.toContain('冰箱');
  });
});
