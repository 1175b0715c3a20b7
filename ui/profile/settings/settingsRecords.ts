// The settings page's pure rules: sections, the notification switch's fields, the legal document address.
import { API_ROOT } from '../../core/config';
import { SETTINGS_SECTIONS, type SettingsSection } from '../profileLinks';
import { asObject } from '../memberRecords';

export const NOTIFICATION_FIELDS = [
  'receive_message',
  'push_chat',
  'push_system',
  'push_interaction',
  'push_activity',
  'push_mall',
  'push_community',
] as const;

export type NotificationFields = Record<(typeof NOTIFICATION_FIELDS)[number], 0 | 1>;

/** The section a route parameter selects; a missing or unknown one selects "preferences". */
export function settingsSection(param: unknown): SettingsSection {
  const value = Array.isArray(param) ? param[0] : param;
  return (SETTINGS_SECTIONS as readonly unknown[]).includes(value)
    ? (value as SettingsSection)
    : 'preferences';
}

/** One switch for every notification: all seven fields carry the same value. */
export function notificationFields(enabled: boolean): NotificationFields {
  const value = enabled ? 1 : 0;
  return Object.fromEntries(NOTIFICATION_FIELDS.map((name) => [name, value])) as NotificationFields;
}

/** On unless the reply's `receive_message` is present and, as a number, not 1. */
export function notificationEnabled(data: unknown): boolean {
  const settings = asObject(data).settings;
  if (settings === undefined || settings === null) return true;
  const value = asObject(settings).receive_message;
  if (value === undefined || value === null) return true;
  return Number(value) === 1;
}

export type LegalDocument = 'service' | 'privacy';

export function documentUrl(kind: LegalDocument, locale: string, root = API_ROOT): string {
  return `${root}/document/${kind}?format=html&lang=${locale === 'ko' ? 'ko' : 'zh'}`;
}
