import { Bell, FileText, Flag, Headset, Languages, MapPin, ShieldOff } from 'lucide-vue-next';
import type { SettingsSection } from '../profileLinks';

export const SETTINGS_ICONS: Record<SettingsSection, typeof Bell> = {
  preferences: Languages,
  notifications: Bell,
  addresses: MapPin,
  terms: FileText,
  blocks: ShieldOff,
  reports: Flag,
  support: Headset,
};
