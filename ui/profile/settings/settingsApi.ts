// The settings page's service calls, all through the request layer.
import { apiGet, apiPostForm } from '../../core/api';
import { hostInvoke, isInsideHost } from '../../core/hostBridge';
import { asObject } from '../memberRecords';
import {
  buildBlockList,
  buildReportList,
  type BlockEntry,
  type ReportEntry,
} from './safetyRecords';
import { notificationEnabled, notificationFields } from './settingsRecords';

export async function loadNotificationSetting(locale: string): Promise<boolean> {
  return notificationEnabled(
    await apiGet('member_message_center', 'settings', { locale, lang: locale }),
  );
}

export async function saveNotificationSetting(enabled: boolean): Promise<void> {
  await apiPostForm('member_message_center', 'save_settings', notificationFields(enabled));
}

export async function sendFeedback(text: string): Promise<void> {
  await apiPostForm('member_feedback', 'feedback_add', { feedback: text });
}

export interface SafetyLists {
  blocks: BlockEntry[];
  reports: ReportEntry[];
}

/** Both lists together; either failing fails both. */
export async function loadSafetyLists(locale: string): Promise<SafetyLists> {
  const [blocks, reports] = await Promise.all([
    apiGet('member_ugc_block', 'block_list', { state: 1, locale, lang: locale }),
    apiGet('member_inform', 'inform_list', { locale, lang: locale }),
  ]);
  return {
    blocks: buildBlockList(asObject(blocks).block_list, locale),
    reports: buildReportList(asObject(reports).inform_list, locale),
  };
}

export async function releaseBlock(id: string): Promise<void> {
  await apiPostForm('member_ugc_block', 'block_release', { block_id: id });
}

/** The system browser through the host; a plain browser opens a window without opener or referrer. */
export async function openExternal(url: string): Promise<void> {
  if (isInsideHost()) {
    await hostInvoke('opener_open_url', { url });
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}
