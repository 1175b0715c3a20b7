import { cleanName } from '../core/text';
import type { AuthUser } from '../core/session';
import { accountIdLine } from '../shell/accountDisplay';

/** "username · ID 12", or only "ID 12" without a user name. */
export function profileUserLine(user: AuthUser | null, locale: string): string {
  const name = cleanName(user?.username, locale);
  const id = accountIdLine(user?.id ?? '');
  return name ? `${name} · ${id}` : id;
}
