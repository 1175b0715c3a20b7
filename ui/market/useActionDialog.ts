import { onBeforeUnmount, reactive } from 'vue';

export type ActionDialogMode = 'alert' | 'confirm';

/** The market's own alert/confirm dialog; at most one confirmation waits at a time. */
export function useActionDialog() {
  const dialog = reactive({ open: false, mode: 'alert' as ActionDialogMode, message: '' });
  let pendingAnswer: ((yes: boolean) => void) | null = null;

  function settle(yes: boolean) {
    const waiting = pendingAnswer;
    pendingAnswer = null;
    waiting?.(yes);
  }

  function open(mode: ActionDialogMode, message: string) {
    settle(false);
    dialog.mode = mode;
    dialog.message = message;
    dialog.open = true;
  }

  function showNotice(message: string) {
    open('alert', message);
  }

  function ask(message: string): Promise<boolean> {
    open('confirm', message);
    return new Promise((resolve) => {
      pendingAnswer = resolve;
    });
  }

  function answer(yes: boolean) {
    dialog.open = false;
    settle(yes);
  }

  onBeforeUnmount(() => settle(false));

  return { dialog, showNotice, ask, answer };
}

export type ActionDialog = ReturnType<typeof useActionDialog>;
