import { cleanName } from '../core/text';
import type { AuthUser } from '../core/session';

// The name shown for the signed-in member; memberWord stands in when none is left.
export function accountName(user: AuthUser | null, locale: string, memberWord: string): string {
  return cleanName(user?.displayName, locale) || memberWord;
}

export function avatarLetter(name: string): string {
  return Array.from(name)[0] ?? '';
}

// The service's own id line; it reads the same in both languages.
export function accountIdLine(id: string): string {
  return `ID ${id}`;
}
