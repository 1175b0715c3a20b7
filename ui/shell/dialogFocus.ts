// Modal dialogs keep the keyboard inside while open and hand focus back to where it was on close.
import { nextTick, onBeforeUnmount, watch, type Ref } from 'vue';

const FOCUSABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]:not([tabindex="-1"])',
].join(',');

/** The elements Tab reaches inside `root`, in document order. */
export function focusableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => !element.closest('[hidden], [inert]') && element.getClientRects().length > 0,
  );
}

/**
 * While `isOpen()` holds: focus lands on `initial()` (else the panel), Tab and Shift+Tab wrap at
 * the panel's edges. Closing, or the dialog going away while open, returns focus to the element
 * that had it before. Bind `onKeydown` to the panel; or give `onEscape`, and the keys are taken
 * from the whole document while open, so Escape and Tab still work when focus fell to the body
 * (a control that went away leaves it there).
 */
export function useDialogFocus(
  isOpen: () => boolean,
  panel: Ref<HTMLElement | null>,
  initial: () => HTMLElement | null | undefined = () => null,
  onEscape?: () => void,
) {
  let returnTo: HTMLElement | null = null;

  function onDocumentKeydown(event: KeyboardEvent) {
    if (event.key !== 'Escape') return onKeydown(event);
    event.preventDefault();
    onEscape?.();
  }

  function giveBack() {
    if (onEscape) document.removeEventListener('keydown', onDocumentKeydown);
    const target = returnTo;
    returnTo = null;
    if (target?.isConnected) target.focus();
  }

  watch(
    isOpen,
    async (open, wasOpen) => {
      if (open && !wasOpen) {
        const active = document.activeElement;
        returnTo = active instanceof HTMLElement && active !== document.body ? active : null;
        if (onEscape) document.addEventListener('keydown', onDocumentKeydown);
        await nextTick();
        (initial() ?? panel.value)?.focus();
      } else if (!open && wasOpen) {
        giveBack();
      }
    },
    { immediate: true },
  );
  onBeforeUnmount(() => {
    if (isOpen()) giveBack();
  });

  function onKeydown(event: KeyboardEvent) {
    if (event.key !== 'Tab' || !panel.value) return;
    const items = focusableIn(panel.value);
    if (items.length === 0) {
      event.preventDefault();
      panel.value.focus();
      return;
    }
    const first = items[0];
    const last = items[items.length - 1];
    const active = document.activeElement;
    const inside = active instanceof Node && panel.value.contains(active);
    if (event.shiftKey && (active === first || active === panel.value || !inside)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (active === last || !inside)) {
      event.preventDefault();
      first.focus();
    }
  }

  return { onKeydown };
}
