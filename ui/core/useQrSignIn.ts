import { onBeforeUnmount, ref } from 'vue';
import { cancelQrTicket, createQrTicket, pollQrTicket, type SignInTicket } from './authApi';
import { useAuthStore } from './authStore';
import { renderQrImage } from './qrImage';

export type SignInMode = 'sms' | 'qr';
export type QrState = 'idle' | 'loading' | 'pending' | 'expired' | 'error';

export const FIRST_POLL_MS = 1200;
export const NEXT_POLL_MS = 1800;
export const RETRY_POLL_MS = 3000;
const FINISHED_STATES = new Set(['expired', 'cancelled', 'consumed']);

/** The mode tabs and the QR sign-in: one live ticket at a time, polled until it settles. */
export function useQrSignIn(onStart: () => void, onSuccess: () => void) {
  const auth = useAuthStore();
  const mode = ref<SignInMode>('sms');
  const qrImage = ref('');
  const qrState = ref<QrState>('idle');
  const qrSeconds = ref(0);
  let liveTicket: SignInTicket | null = null;
  let pollTimer: ReturnType<typeof setTimeout> | undefined;
  // Bumped by every start and end, so a create that finishes late knows it lost.
  let attempt = 0;

  function stopPolling() {
    if (pollTimer !== undefined) clearTimeout(pollTimer);
    pollTimer = undefined;
  }

  function schedulePoll(delay: number) {
    stopPolling();
    pollTimer = setTimeout(() => {
      pollTimer = undefined;
      void pollTicket();
    }, delay);
  }

  function cancelQuietly(ticket: SignInTicket) {
    cancelQrTicket(ticket).catch(() => undefined);
  }

  function endQrSignIn() {
    attempt++;
    stopPolling();
    const ticket = liveTicket;
    liveTicket = null;
    if (ticket) cancelQuietly(ticket);
  }

  async function startQrSignIn() {
    endQrSignIn();
    const mine = attempt;
    mode.value = 'qr';
    onStart();
    qrState.value = 'loading';
    qrImage.value = '';
    qrSeconds.value = 0;
    try {
      const ticket = await createQrTicket();
      if (mine !== attempt) {
        // The panel moved on (tab, refresh, unmount) while the ticket was being made.
        cancelQuietly(ticket);
        return;
      }
      liveTicket = ticket;
      qrSeconds.value = ticket.expiresIn;
      const image = await renderQrImage(ticket.qrContent);
      if (mine !== attempt) return;
      qrImage.value = image;
      qrState.value = 'pending';
      schedulePoll(FIRST_POLL_MS);
    } catch {
      if (mine === attempt) qrState.value = 'error';
    }
  }

  async function pollTicket() {
    const ticket = liveTicket;
    if (!ticket || mode.value !== 'qr') return;
    try {
      const answer = await pollQrTicket(ticket);
      if (liveTicket !== ticket) return;
      qrSeconds.value = answer.secondsLeft;
      if (answer.status === 'authenticated' && answer.session) {
        liveTicket = null;
        stopPolling();
        await auth.acceptSession(answer.session);
        onSuccess();
        return;
      }
      if (FINISHED_STATES.has(answer.status)) {
        qrState.value = 'expired';
        liveTicket = null;
        return;
      }
      qrState.value = 'pending';
      schedulePoll(NEXT_POLL_MS);
    } catch {
      // After an authenticated answer the ticket is gone, so a failed adoption stops here too.
      if (liveTicket !== ticket) return;
      qrState.value = 'error';
      schedulePoll(RETRY_POLL_MS);
    }
  }

  function chooseMode(next: SignInMode) {
    if (next === 'sms') {
      if (mode.value === 'sms') return;
      endQrSignIn();
      mode.value = 'sms';
      return;
    }
    if (mode.value === 'qr' && liveTicket) return;
    void startQrSignIn();
  }

  onBeforeUnmount(endQrSignIn);

  return {
    mode,
    qrImage,
    qrState,
    qrSeconds,
    chooseMode,
    startQrSignIn,
    endQrSignIn,
    hasLiveTicket: () => liveTicket !== null,
  };
}

export type QrSignIn = ReturnType<typeof useQrSignIn>;
