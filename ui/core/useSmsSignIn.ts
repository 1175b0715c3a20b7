import { computed, onBeforeUnmount, ref, watch, type Ref } from 'vue';
import { sendSmsCode } from './authApi';
import { useAuthStore } from './authStore';
import { signInErrorKey } from './signInError';

const COOLDOWN_TICK_MS = 1000;

// The number being typed outlives the panel: a view that renders its panel anew while it loads
// must not wipe it. Cleared by a sign-in.
const typedPhone = ref('');

/** The SMS pane: phone and code fields, the send button with its cooldown, the sign-in. */
export function useSmsSignIn(locale: Ref<string>, onSuccess: () => void) {
  const auth = useAuthStore();
  const phone = typedPhone;
  const code = ref('');
  const codeSent = ref(false);
  const sending = ref(false);
  const cooldown = ref(0);
  const localError = ref('');
  let cooldownTimer: ReturnType<typeof setInterval> | undefined;

  function stopCooldown() {
    if (cooldownTimer !== undefined) clearInterval(cooldownTimer);
    cooldownTimer = undefined;
  }

  function startCooldown(seconds: number) {
    stopCooldown();
    cooldown.value = Math.max(1, seconds);
    cooldownTimer = setInterval(() => {
      cooldown.value = Math.max(0, cooldown.value - 1);
      if (cooldown.value === 0) stopCooldown();
    }, COOLDOWN_TICK_MS);
  }

  const sendLabel = computed(() => {
    if (sending.value) return { key: 'auth.sendingCode' };
    if (cooldown.value > 0) return { key: 'auth.resendCountdown', seconds: cooldown.value };
    if (codeSent.value) return { key: 'auth.resendCode' };
    return { key: 'auth.sendCode' };
  });
  const sendDisabled = computed(() => sending.value || cooldown.value > 0);
  const errorKey = computed(() => signInErrorKey(localError.value || auth.error));

  async function sendCode() {
    if (sending.value || cooldown.value > 0) return;
    localError.value = '';
    sending.value = true;
    try {
      const sent = await sendSmsCode(phone.value);
      phone.value = sent.phone;
      codeSent.value = true;
      startCooldown(sent.cooldownSeconds);
    } catch (error) {
      const message = error instanceof Error ? error.message : '';
      localError.value = message === 'SMS_PHONE_INVALID' ? message : 'SMS_SEND_FAILED';
    } finally {
      sending.value = false;
    }
  }

  async function signIn() {
    localError.value = '';
    try {
      await auth.signInWithSms({ phone: phone.value, code: code.value }, locale.value);
    } catch {
      // The store keeps the failure's message for the error line.
      code.value = '';
      return;
    }
    code.value = '';
    phone.value = '';
    onSuccess();
  }

  // A number being corrected makes the line about the number (or about sending to it) stale.
  watch(phone, () => {
    localError.value = '';
    if (auth.error === 'SMS_PHONE_INVALID') auth.error = '';
  });

  onBeforeUnmount(stopCooldown);

  return {
    phone,
    code,
    codeSent,
    sending,
    cooldown,
    localError,
    sendLabel,
    sendDisabled,
    errorKey,
    pending: computed(() => auth.pending),
    sendCode,
    signIn,
    clearLocalError: () => {
      localError.value = '';
    },
  };
}

export type SmsSignIn = ReturnType<typeof useSmsSignIn>;
