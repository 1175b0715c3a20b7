import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { setSessionToken } from './api';
import { signInBySms } from './authApi';
import { forgetSession, persistSession, restoreSession } from './session';
import type { AuthSession, AuthUser } from './session';

export interface SmsSignInInput {
  phone: string;
  code: string;
}

function messageOf(error: unknown): string {
  return error instanceof Error && error.message ? error.message : 'AUTH_FAILED';
}

export const useAuthStore = defineStore('auth', () => {
  const session = ref<AuthSession | null>(null);
  const initialized = ref(false);
  const pending = ref(false);
  const error = ref('');

  const isAuthenticated = computed(() => Boolean(session.value?.token && session.value.user?.id));
  const user = computed<AuthUser | null>(() => session.value?.user ?? null);

  async function initialize(): Promise<void> {
    if (initialized.value) return;
    try {
      session.value = await restoreSession();
      setSessionToken(session.value?.token ?? '');
    } finally {
      initialized.value = true;
    }
  }

  async function acceptSession(next: AuthSession): Promise<void> {
    await persistSession(next);
    session.value = next;
    setSessionToken(next.token);
    error.value = '';
  }

  async function signInWithSms(input: SmsSignInInput, locale: string): Promise<void> {
    pending.value = true;
    error.value = '';
    try {
      await acceptSession(await signInBySms(input.phone, input.code, locale));
    } catch (failure) {
      error.value = messageOf(failure);
      throw failure;
    } finally {
      pending.value = false;
    }
  }

  async function signOut(): Promise<void> {
    await forgetSession();
    session.value = null;
    setSessionToken('');
    error.value = '';
  }

  return {
    session,
    initialized,
    pending,
    error,
    isAuthenticated,
    user,
    initialize,
    acceptSession,
    signInWithSms,
    signOut,
  };
});
