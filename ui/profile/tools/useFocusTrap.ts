import { nextTick, onBeforeUnmount, watch, type Ref } from 'vue';

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function focusables(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE));
}

/**
 * While `active`, Tab and Shift+Tab cycle inside the container and Escape calls `onEscape`,
 * wherever focus is (a control that disappears leaves it on the body); focus goes to
 * `initial` when it opens and back to the control that had it when it closes.
 */
export function useFocusTrap(
  container: Ref<HTMLElement | null>,
  initial: Ref<HTMLElement | null>,
  active: Ref<boolean>,
  onEscape: () => void,
) {
  let returnTo: HTMLElement | null = null;

  function onKeydown(event: KeyboardEvent): void {
    if (event.key === 'Escape') {
      event.preventDefault();
      onEscape();
      return;
    }
    if (event.key !== 'Tab' || !container.value) return;
    const list = focusables(container.value);
    if (list.length === 0) {
      event.preventDefault();
      return;
    }
    const first = list[0];
    const last = list[list.length - 1];
    const current = document.activeElement;
    const inside = current instanceof HTMLElement && container.value.contains(current);
    if (event.shiftKey && (current === first || !inside)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (current === last || !inside)) {
      event.preventDefault();
      first.focus();
    }
  }

  function restore(): void {
    document.removeEventListener('keydown', onKeydown);
    const target = returnTo;
    returnTo = null;
    if (target && target.isConnected) target.focus();
  }

  watch(
    active,
    async (open) => {
      if (!open) {
        restore();
        return;
      }
      const current = document.activeElement;
      returnTo = current instanceof HTMLElement ? current : null;
      document.addEventListener('keydown', onKeydown);
      await nextTick();
      initial.value?.focus();
    },
    { immediate: true },
  );

  onBeforeUnmount(restore);
}
