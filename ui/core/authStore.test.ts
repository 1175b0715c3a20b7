import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { getSessionToken, setSessionToken } from './api';
import { useAuthStore } from './authStore';
import { sessionFromReply } from './session';
import type { AuthSession } from './session';

const stored: AuthSession = {
  token: 'tok-1',
  signedInAt: 1700000000000,
  user: { id: '1', username: '13800000001', displayName: '金美兰', mobile: '', avatar: '' },
};

// The host's vault as the bridge shows it: one entry, three commands.
function fakeVault(entry: string | null, failures: Record<string, string> = {}) {
  const vault = { entry, calls: [] as string[] };
  window.__VORLANE_HOST__ = {
    invoke: async (command, args) => {
      vault.calls.push(command);
      if (failures[command]) throw new Error(failures[command]);
      if (command === 'load_auth_session') return vault.entry;
      if (command === 'save_auth_session')
        vault.entry = (args as { sessionJson: string }).sessionJson;
      if (command === 'clear_auth_session') vault.entry = null;
      return null;
    },
  };
  return vault;
}

beforeEach(() => {
  setActivePinia(createPinia());
  setSessionToken('');
});

describe('sessionFromReply', () => {
  it('trims the token and id, and falls back for missing names', () => {
    expect(sessionFromReply({ key: ' k ', userid: 9, truename: '' }, '13800000001', 5)).toEqual({
      token: 'k',
      signedInAt: 5,
      user: {
        id: '9',
        username: '13800000001',
        displayName: '13800000001',
        mobile: '',
        avatar: '',
      },
    });
    expect(
      sessionFromReply(
        {
          key: 'k',
          userid: '9',
          username: ' kim ',
          truename: '김',
          usermobile: 138,
          useravatar: 'https://a',
        },
        '',
        5,
      ).user,
    ).toEqual({
      id: '9',
      username: ' kim ',
      displayName: '김',
      mobile: '138',
      avatar: 'https://a',
    });
  });

  it.each([{ key: ' ', userid: '1' }, { key: 'k', userid: '' }, {}, null])(
    'refuses %j',
    (reply) => {
      expect(() => sessionFromReply(reply, 'x')).toThrow('INVALID_AUTH_RESPONSE');
    },
  );
});

describe('auth store inside the host', () => {
  it('restores a valid stored session and hands its token on', async () => {
    fakeVault(JSON.stringify(stored));
    const auth = useAuthStore();
    await auth.initialize();
    expect(auth.initialized).toBe(true);
    expect(auth.isAuthenticated).toBe(true);
    expect(auth.user?.displayName).toBe('金美兰');
    expect(getSessionToken()).toBe('tok-1');
  });

  it('clears an entry that is not JSON and starts signed out', async () => {
    const vault = fakeVault('{not json');
    const auth = useAuthStore();
    await auth.initialize();
    expect(auth.session).toBeNull();
    expect(auth.initialized).toBe(true);
    expect(vault.calls).toEqual(['load_auth_session', 'clear_auth_session']);
    expect(vault.entry).toBeNull();
  });

  it.each([
    { ...stored, token: '' },
    { ...stored, user: { ...stored.user, id: '' } },
    { token: 'x' },
  ])(
    'keeps a stored entry without token or member id but starts signed out (%#)',
    async (record) => {
      const vault = fakeVault(JSON.stringify(record));
      const auth = useAuthStore();
      await auth.initialize();
      expect(auth.isAuthenticated).toBe(false);
      expect(vault.calls).toEqual(['load_auth_session']);
      expect(vault.entry).not.toBeNull();
    },
  );

  it('restores once, and marks itself initialized when the vault fails', async () => {
    const vault = fakeVault(null, { load_auth_session: 'Secret Service unavailable' });
    const auth = useAuthStore();
    await expect(auth.initialize()).rejects.toThrow('Secret Service unavailable');
    expect(auth.initialized).toBe(true);
    expect(auth.session).toBeNull();
    await auth.initialize();
    expect(vault.calls).toEqual(['load_auth_session']);
  });

  it('signs out: clears the vault, the session and the request token', async () => {
    const vault = fakeVault(JSON.stringify(stored));
    const auth = useAuthStore();
    await auth.initialize();
    await auth.signOut();
    expect(vault.entry).toBeNull();
    expect(auth.session).toBeNull();
    expect(auth.isAuthenticated).toBe(false);
    expect(getSessionToken()).toBe('');
  });

  it('stays signed in when clearing fails at sign-out', async () => {
    fakeVault(JSON.stringify(stored), { clear_auth_session: 'vault locked' });
    const auth = useAuthStore();
    await auth.initialize();
    await expect(auth.signOut()).rejects.toThrow('vault locked');
    expect(auth.isAuthenticated).toBe(true);
    expect(getSessionToken()).toBe('tok-1');
  });

  it('stays signed out when storing an accepted session fails', async () => {
    fakeVault(null, { save_auth_session: 'vault locked' });
    const auth = useAuthStore();
    await expect(auth.acceptSession(stored)).rejects.toThrow('vault locked');
    expect(auth.session).toBeNull();
    expect(getSessionToken()).toBe('');
  });
});

describe('auth store SMS sign-in', () => {
  function serviceReplies(body: unknown) {
    const fetch = vi.fn(async () => new Response(JSON.stringify(body)));
    vi.stubGlobal('fetch', fetch);
    return fetch;
  }

  it('adopts the session and keeps it in memory outside the host', async () => {
    serviceReplies({ code: 0, data: { key: 'sms-tok', userid: '3' } });
    const auth = useAuthStore();
    await auth.signInWithSms({ phone: '+86 138-0000-0003', code: '12 34 56' }, 'ko');
    expect(auth.user).toMatchObject({
      id: '3',
      username: '13800000003',
      displayName: '13800000003',
    });
    expect(getSessionToken()).toBe('sms-tok');
    expect(auth.pending).toBe(false);

    setActivePinia(createPinia());
    const again = useAuthStore();
    await again.initialize();
    expect(again.user?.id).toBe('3');
    vi.unstubAllGlobals();
  });

  it.each([
    ['a service failure', { phone: '13800000001', code: '1234' }, 'wrong code'],
    ['an invalid phone', { phone: '12800000001', code: '1234' }, 'SMS_PHONE_INVALID'],
    ['a short code', { phone: '13800000001', code: '123' }, 'SMS_CODE_INVALID'],
  ])('propagates %s and records it', async (_name, input, message) => {
    const fetch = serviceReplies({ code: 1, data: { error: 'wrong code' } });
    const auth = useAuthStore();
    await expect(auth.signInWithSms(input, 'zh-Hans')).rejects.toThrow(message);
    expect(auth.error).toBe(message);
    expect(auth.pending).toBe(false);
    expect(auth.isAuthenticated).toBe(false);
    expect(fetch).toHaveBeenCalledTimes(message === 'wrong code' ? 1 : 0);
    vi.unstubAllGlobals();
  });

  it('sends no token after sign-out', async () => {
    const fetch = serviceReplies({ code: 0, data: { key: 'sms-tok', userid: '3' } });
    const auth = useAuthStore();
    await auth.signInWithSms({ phone: '13800000003', code: '1234' }, 'zh-Hans');
    await auth.signOut();
    const { apiPostForm } = await import('./api');
    await apiPostForm('m', 'a', {});
    const init = fetch.mock.calls.at(-1)?.at(1) as unknown as RequestInit;
    expect(init.headers).not.toHaveProperty('token');
    expect(init.body).toBe('ra=1');
    vi.unstubAllGlobals();
  });
});
