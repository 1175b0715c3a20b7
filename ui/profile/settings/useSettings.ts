import { computed, reactive, ref, watch, type Ref } from 'vue';
import type { SettingsSection } from '../profileLinks';
import type { BlockEntry, ReportEntry } from './safetyRecords';
import {
  loadNotificationSetting,
  loadSafetyLists,
  openExternal,
  releaseBlock,
  saveNotificationSetting,
  sendFeedback,
} from './settingsApi';
import { documentUrl, type LegalDocument } from './settingsRecords';

type Translate = (key: string) => string;

export const FEEDBACK_MAX_LENGTH = 3000;

/** The settings page's state: section loads, the notification switch, blocks, feedback and documents. */
export function useSettings(
  section: Ref<SettingsSection>,
  locale: Ref<string>,
  signedIn: Ref<boolean>,
  t: Translate,
) {
  // busy is whatever really runs: a section load, a feedback send, or both.
  const sectionLoading = ref(false);
  const sending = ref(false);
  const state = reactive({
    notificationsEnabled: true,
    blocks: [] as BlockEntry[],
    reports: [] as ReportEntry[],
    feedback: '',
    busy: computed(() => sectionLoading.value || sending.value),
    error: '',
    notice: '',
  });
  let generation = 0;

  function clearLines() {
    state.error = '';
    state.notice = '';
  }

  async function loadSection(): Promise<void> {
    const run = ++generation;
    // A load overtaken by this one no longer counts as running.
    sectionLoading.value = false;
    if (!signedIn.value) return;
    clearLines();
    const current = section.value;
    if (current !== 'notifications' && current !== 'blocks' && current !== 'reports') return;
    sectionLoading.value = true;
    try {
      if (current === 'notifications') {
        const enabled = await loadNotificationSetting(locale.value);
        if (run === generation) state.notificationsEnabled = enabled;
      } else {
        const lists = await loadSafetyLists(locale.value);
        if (run !== generation) return;
        state.blocks = lists.blocks;
        state.reports = lists.reports;
      }
    } catch {
      if (run !== generation) return;
      state.error = t(
        current === 'notifications' ? 'profile.notificationFailed' : 'settingsMenu.loadFailed',
      );
    } finally {
      if (run === generation) sectionLoading.value = false;
    }
  }

  async function setNotifications(enabled: boolean): Promise<void> {
    clearLines();
    state.notificationsEnabled = enabled;
    try {
      await saveNotificationSetting(enabled);
      state.notice = t('profile.notificationSaved');
    } catch {
      state.notificationsEnabled = !enabled;
      state.error = t('profile.notificationFailed');
    }
  }

  async function release(block: BlockEntry): Promise<void> {
    clearLines();
    try {
      await releaseBlock(block.id);
      state.blocks = state.blocks.filter((entry) => entry.id !== block.id);
    } catch {
      state.error = t('settingsMenu.actionFailed');
    }
  }

  async function submitFeedback(): Promise<void> {
    if (state.feedback.trim() === '' || state.busy) return;
    clearLines();
    sending.value = true;
    try {
      await sendFeedback(state.feedback.trim());
      state.feedback = '';
      state.notice = t('account.feedbackSent');
    } catch {
      state.error = t('account.feedbackFailed');
    } finally {
      sending.value = false;
    }
  }

  async function openDocument(kind: LegalDocument): Promise<void> {
    clearLines();
    try {
      await openExternal(documentUrl(kind, locale.value));
    } catch {
      state.error = t('profile.privacyOpenFailed');
    }
  }

  watch([section, signedIn, locale], () => void loadSection(), { immediate: true });

  return { state, loadSection, setNotifications, release, submitFeedback, openDocument };
}
