import { hostInvoke, isInsideHost } from './hostBridge';

export interface AuthUser {
  id: string;
  username: string;
  displayName: string;
  mobile: string;
  avatar: string;
}

export interface AuthSession {
  token: string;
  signedInAt: number;
  user: AuthUser;
}

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

export function sessionFromReply(
  reply: unknown,
  fallbackUsername: string,
  now = Date.now(),
): AuthSession {
  const r = (typeof reply === 'object' && reply !== null ? reply : {}) as Record<string, unknown>;
  const token = text(r.key).trim();
  const id = text(r.userid).trim();
  if (!token || !id) throw new Error('INVALID_AUTH_RESPONSE');
  const username = text(r.username) || fallbackUsername;
  return {
    token,
    signedInAt: now,
    user: {
      id,
      username,
      displayName: text(r.truename) || username,
      mobile: text(r.usermobile),
      avatar: text(r.useravatar),
    },
  };
}

// Outside the host the session lives only as long as the page.
let memorySession: AuthSession | null = null;

export async function persistSession(session: AuthSession): Promise<void> {
  if (!isInsideHost()) {
    memorySession = session;
    return;
  }
  await hostInvoke('save_auth_session', { sessionJson: JSON.stringify(session) });
}

function usable(value: unknown): value is AuthSession {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as { token?: unknown; user?: { id?: unknown } | null };
  return Boolean(record.token) && Boolean(record.user?.id);
}

export async function restoreSession(): Promise<AuthSession | null> {
  if (!isInsideHost()) return memorySession;
  const stored = await hostInvoke<string | null>('load_auth_session', {});
  if (!stored) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    // A text that is not JSON can never be used again; one without a token may be.
    await forgetSession();
    return null;
  }
  return usable(parsed) ? parsed : null;
}

export async function forgetSession(): Promise<void> {
  memorySession = null;
  if (isInsideHost()) await hostInvoke('clear_auth_session', {});
}
