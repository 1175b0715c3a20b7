import { watch } from 'vue';
import { useI18n } from 'vue-i18n';
import { hostInvoke, isInsideHost } from '../core/hostBridge';

export const EDIT_MENU_COMMAND = 'window_edit_menu_labels';

export interface EditMenuLabels {
  cut: string;
  copy: string;
  paste: string;
  selectAll: string;
}

export function editMenuLabels(t: (key: string) => string): EditMenuLabels {
  return {
    cut: t('common.cut'),
    copy: t('common.copy'),
    paste: t('common.paste'),
    selectAll: t('common.selectAll'),
  };
}

/**
 * Inside the host, gives the window's right-click menu (cut, copy, paste, select all) its
 * texts in the interface's language, at once and after every switch. Call from a setup.
 */
export function useEditMenuLabels(): void {
  if (!isInsideHost()) return;
  const { t, locale } = useI18n({ useScope: 'global' });
  watch(
    locale,
    () => {
      // Without the texts the host shows no menu; nothing for the page to report.
      hostInvoke(EDIT_MENU_COMMAND, editMenuLabels(t)).catch(() => undefined);
    },
    { immediate: true },
  );
}
