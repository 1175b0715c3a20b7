import { watch } from 'vue';
import { useI18n } from 'vue-i18n';
import { hostInvoke, isInsideHost } from '../core/hostBridge';

export const EDIT_MENU_COMMAND = 'window_edit_menu_labels';
export const DIALOG_LABELS_COMMAND = 'window_dialog_labels';

type Translate = (key: string) => string;

export interface EditMenuLabels {
  cut: string;
  copy: string;
  paste: string;
  selectAll: string;
}

export interface DialogLabels {
  accept: string;
  cancel: string;
}

export function editMenuLabels(t: Translate): EditMenuLabels {
  return {
    cut: t('common.cut'),
    copy: t('common.copy'),
    paste: t('common.paste'),
    selectAll: t('common.selectAll'),
  };
}

/** The buttons of the host's own dialogs for the page's confirm, prompt and alert. */
export function dialogLabels(t: Translate): DialogLabels {
  return { accept: t('common.confirm'), cancel: t('common.cancel') };
}

/**
 * Inside the host, gives the window's own widgets their texts in the interface's language, at
 * once and after every switch: the right-click menu (cut, copy, paste, select all) and the
 * buttons of the dialogs that `window.confirm` and `window.prompt` open. Call from a setup.
 */
export function useWindowTexts(): void {
  if (!isInsideHost()) return;
  const { t, locale } = useI18n({ useScope: 'global' });
  watch(
    locale,
    () => {
      // Without the texts the host shows no menu and its stock dialogs; nothing to report.
      hostInvoke(EDIT_MENU_COMMAND, editMenuLabels(t)).catch(() => undefined);
      hostInvoke(DIALOG_LABELS_COMMAND, dialogLabels(t)).catch(() => undefined);
    },
    { immediate: true },
  );
}
