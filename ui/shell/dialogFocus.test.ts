import { mount } from '@vue/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { defineComponent, h, nextTick, ref } from 'vue';
import { useDialogFocus } from './dialogFocus';

// jsdom lays nothing out: every element counts as shown.
Object.defineProperty(HTMLElement.prototype, 'getClientRects', {
  configurable: true,
  value: () => [{}],
});

const Dialog = defineComponent({
  props: { open: Boolean },
  setup(props) {
    const panel = ref<HTMLElement | null>(null);
    const firstField = ref<HTMLInputElement | null>(null);
    const { onKeydown } = useDialogFocus(
      () => props.open,
      panel,
      () => firstField.value,
    );
    return () =>
      props.open
        ? h('div', { ref: panel, tabindex: -1, role: 'dialog', onKeydown }, [
            h('input', { ref: firstField, id: 'first' }),
            h('button', { id: 'middle', disabled: true }, 'x'),
            h('button', { id: 'last' }, 'ok'),
          ])
        : null;
  },
});

function tab(shiftKey = false) {
  const event = new KeyboardEvent('keydown', {
    key: 'Tab',
    shiftKey,
    bubbles: true,
    cancelable: true,
  });
  document.activeElement?.dispatchEvent(event);
  return event.defaultPrevented;
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('useDialogFocus', () => {
  it('focuses the first field, wraps Tab both ways and gives focus back on close', async () => {
    const opener = document.body.appendChild(document.createElement('button'));
    opener.focus();
    const wrapper = mount(Dialog, { props: { open: false }, attachTo: document.body });
    await wrapper.setProps({ open: true });
    await nextTick();
    expect(document.activeElement?.id).toBe('first');

    expect(tab(true)).toBe(true);
    expect(document.activeElement?.id).toBe('last');
    expect(tab()).toBe(true);
    expect(document.activeElement?.id).toBe('first');
    // Inside the edges Tab is left to the browser.
    expect(tab()).toBe(false);

    await wrapper.setProps({ open: false });
    expect(document.activeElement).toBe(opener);
    wrapper.unmount();
  });

  it('gives focus back when the dialog goes away while open', async () => {
    const opener = document.body.appendChild(document.createElement('button'));
    opener.focus();
    const wrapper = mount(Dialog, { props: { open: true }, attachTo: document.body });
    await nextTick();
    expect(document.activeElement?.id).toBe('first');
    wrapper.unmount();
    expect(document.activeElement).toBe(opener);
  });
});
