import { mount } from '@vue/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { h, nextTick } from 'vue';
import DialogFrame from './DialogFrame.vue';
import { createCatalogue } from './i18n';

// jsdom lays nothing out: every element counts as shown.
Object.defineProperty(HTMLElement.prototype, 'getClientRects', {
  configurable: true,
  value: () => [{}],
});

afterEach(() => {
  document.body.innerHTML = '';
});

type Props = InstanceType<typeof DialogFrame>['$props'];

async function open(props: Partial<Props>, body = () => h('input', { name: 'field' })) {
  const opener = document.body.appendChild(document.createElement('button'));
  opener.focus();
  const wrapper = mount(DialogFrame, {
    props: { open: false, title: '标题', subtitle: '说明', titleId: 'frame-title', ...props },
    slots: { default: body },
    attachTo: document.body,
    global: { plugins: [createCatalogue('zh-Hans')] },
  });
  await wrapper.setProps({ open: true });
  await nextTick();
  const panel = document.querySelector<HTMLElement>('[role="dialog"]')!;
  return { wrapper, opener, panel };
}

const key = (name: string, shiftKey = false) =>
  document.dispatchEvent(new KeyboardEvent('keydown', { key: name, shiftKey, cancelable: true }));

describe('dialog frame', () => {
  it('is a labelled modal that keeps Tab inside, closes on Escape and gives focus back', async () => {
    const { wrapper, opener, panel } = await open({ initialFocus: 'close' });
    expect(panel.getAttribute('aria-modal')).toBe('true');
    expect(document.getElementById(panel.getAttribute('aria-labelledby')!)?.textContent).toBe(
      '标题',
    );
    const close = panel.querySelector<HTMLButtonElement>('.dialog-close')!;
    expect(document.activeElement).toBe(close);
    // It goes with the dialog: a window-system tooltip (title) would stay on screen after it.
    expect([close.dataset.tip, close.hasAttribute('title')]).toEqual(['关闭', false]);
    expect(close.getAttribute('aria-label')).toBe('关闭');
    // From the last control Tab wraps to the first; focus that fell to the body comes back in.
    panel.querySelector<HTMLInputElement>('input')!.focus();
    key('Tab');
    expect(document.activeElement).toBe(close);
    (document.activeElement as HTMLElement).blur();
    key('Tab');
    expect(panel.contains(document.activeElement)).toBe(true);
    key('Escape');
    expect(wrapper.emitted('close')).toHaveLength(1);
    await wrapper.setProps({ open: false });
    expect(document.activeElement).toBe(opener);
  });

  it('closes on a press on the backdrop itself only, and not while its work runs', async () => {
    const { wrapper, panel } = await open({});
    panel.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(wrapper.emitted('close')).toBeUndefined();
    panel.parentElement!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(wrapper.emitted('close')).toHaveLength(1);
    await wrapper.setProps({ busy: true });
    expect(panel.querySelector<HTMLButtonElement>('.dialog-close')!.disabled).toBe(true);
    expect(panel.getAttribute('aria-busy')).toBe('true');
  });

  it.each([
    ['a plain primary button', {}, 'primary'],
    ['the primary button of a form panel', { tag: 'form' as const }, 'submit'],
  ])('%s reports itself', async (_name, props, event) => {
    const { wrapper, panel } = await open({
      ...props,
      primary: { text: '保存', class: 'own-save' },
      secondary: { text: '取消', class: 'own-cancel' },
    });
    panel.querySelector<HTMLButtonElement>('.own-save')!.click();
    expect(wrapper.emitted(event)).toHaveLength(1);
    panel.querySelector<HTMLButtonElement>('.own-cancel')!.click();
    expect(wrapper.emitted('secondary')).toHaveLength(1);
  });

  it('a primary button for a form in the body submits that form; busy, it waits with a spinner', async () => {
    let submitted = 0;
    const { wrapper, panel } = await open({ primary: { text: '发布', form: 'body-form' } }, () =>
      h(
        'form',
        { id: 'body-form', onSubmit: (event: Event) => (event.preventDefault(), submitted++) },
        [h('input', { name: 'title' })],
      ),
    );
    const primary = panel.querySelector<HTMLButtonElement>('.dialog-primary')!;
    primary.click();
    expect(submitted).toBe(1);
    await wrapper.setProps({ primary: { text: '发布中…', form: 'body-form', busy: true } });
    expect(primary.disabled).toBe(true);
    expect(primary.querySelector('.spin')).not.toBeNull();
    expect(primary.textContent?.trim()).toBe('发布中…');
  });
});
