import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createCatalogue } from '../shell/i18n';
import zhHans from '../shell/i18n/zh-Hans';
import * as authApi from './authApi';
import type { SignInTicket, TicketStatus } from './authApi';
import { useAuthStore } from './authStore';
import LoginPanel from './LoginPanel.vue';
import { renderQrImage } from './qrImage';

vi.mock('./authApi', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./authApi')>()),
  sendSmsCode: vi.fn(),
  signInBySms: vi.fn(),
  createQrTicket: vi.fn(),
  pollQrTicket: vi.fn(),
  cancelQrTicket: vi.fn(),
}));
vi.mock('./qrImage', () => ({ renderQrImage: vi.fn() }));

const api = vi.mocked(authApi);
const session = {
  token: 'tok',
  signedInAt: 1,
  user: { id: '1', username: 'u', displayName: 'U', mobile: '', avatar: '' },
};

function ticket(id: string): SignInTicket {
  return {
    ticket: id,
    pollSecret: `secret-${id}`,
    qrContent: `vorlane://desktop-login?ticket=${id}`,
    expiresIn: 120,
  };
}

function status(value: string, secondsLeft = 100, withSession = false): TicketStatus {
  return { status: value, secondsLeft, session: withSession ? session : null };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((ok) => (resolve = ok));
  return { promise, resolve };
}

let wrapper: VueWrapper | undefined;

function mountPanel() {
  const pinia = createPinia();
  setActivePinia(pinia);
  wrapper = mount(LoginPanel, { global: { plugins: [pinia, createCatalogue('zh-Hans')] } });
  return wrapper;
}

function tab(w: VueWrapper, name: 'sms' | 'qr') {
  return w.findAll('[role="tab"]')[name === 'sms' ? 0 : 1];
}

function cancelledIds() {
  return api.cancelQrTicket.mock.calls.map(([t]) => t.ticket);
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.clearAllMocks();
  vi.mocked(renderQrImage).mockResolvedValue('data:image/png;base64,AAAA');
  api.cancelQrTicket.mockResolvedValue();
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  vi.useRealTimers();
});

describe('QR sign-in life cycle', () => {
  it('polls at 1200 ms, then every 1800 ms, showing the seconds the service reports', async () => {
    api.createQrTicket.mockResolvedValueOnce(ticket('a'));
    api.pollQrTicket
      .mockResolvedValueOnce(status('pending', 90))
      .mockResolvedValueOnce(status('pending', 88));
    const w = mountPanel();
    await tab(w, 'qr').trigger('click');
    await flushPromises();
    expect(w.find('.login-qr-box img').attributes('src')).toBe('data:image/png;base64,AAAA');
    expect(w.text()).toContain('请在 120 秒内使用手机 App 确认登录。');

    await vi.advanceTimersByTimeAsync(1199);
    expect(api.pollQrTicket).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(api.pollQrTicket).toHaveBeenCalledTimes(1);
    expect(w.text()).toContain('请在 90 秒内');
    await vi.advanceTimersByTimeAsync(1799);
    expect(api.pollQrTicket).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(api.pollQrTicket).toHaveBeenCalledTimes(2);
    expect(w.text()).toContain('请在 88 秒内');
  });

  it('cancels the ticket when switching to SMS, and makes a new one when switching back', async () => {
    api.createQrTicket.mockResolvedValueOnce(ticket('a')).mockResolvedValueOnce(ticket('b'));
    api.pollQrTicket.mockResolvedValue(status('pending'));
    const w = mountPanel();
    await tab(w, 'qr').trigger('click');
    await flushPromises();
    await tab(w, 'sms').trigger('click');
    expect(cancelledIds()).toEqual(['a']);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(api.pollQrTicket).not.toHaveBeenCalled();

    await tab(w, 'qr').trigger('click');
    await flushPromises();
    expect(api.createQrTicket).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1200);
    expect(api.pollQrTicket.mock.calls.map(([t]) => t.ticket)).toEqual(['b']);
  });

  it('cancels the live ticket and stops polling when the panel goes away', async () => {
    api.createQrTicket.mockResolvedValueOnce(ticket('a'));
    api.pollQrTicket.mockResolvedValue(status('pending'));
    const w = mountPanel();
    await tab(w, 'qr').trigger('click');
    await flushPromises();
    w.unmount();
    wrapper = undefined;
    expect(cancelledIds()).toEqual(['a']);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(api.pollQrTicket).not.toHaveBeenCalled();
  });

  it('cancels a ticket whose creation finishes after the panel went away', async () => {
    const created = deferred<SignInTicket>();
    api.createQrTicket.mockReturnValueOnce(created.promise);
    const w = mountPanel();
    await tab(w, 'qr').trigger('click');
    w.unmount();
    wrapper = undefined;
    created.resolve(ticket('late'));
    await flushPromises();
    expect(cancelledIds()).toEqual(['late']);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(api.pollQrTicket).not.toHaveBeenCalled();
  });

  it('drops a late poll answer for a ticket that is no longer live', async () => {
    api.createQrTicket.mockResolvedValueOnce(ticket('a')).mockResolvedValueOnce(ticket('b'));
    const slow = deferred<TicketStatus>();
    api.pollQrTicket.mockReturnValueOnce(slow.promise).mockResolvedValue(status('pending', 50));
    const w = mountPanel();
    const auth = useAuthStore();
    const accept = vi.spyOn(auth, 'acceptSession');
    await tab(w, 'qr').trigger('click');
    await flushPromises();
    await vi.advanceTimersByTimeAsync(1200);
    // Ticket a's poll is still out; the member switches away and back.
    await tab(w, 'sms').trigger('click');
    await tab(w, 'qr').trigger('click');
    await flushPromises();
    slow.resolve(status('authenticated', 7, true));
    await flushPromises();
    expect(accept).not.toHaveBeenCalled();
    expect(w.emitted('success')).toBeUndefined();
    expect(w.text()).toContain('请在 120 秒内');
    await vi.advanceTimersByTimeAsync(1200);
    expect(w.text()).toContain('请在 50 秒内');
  });

  it.each(['expired', 'cancelled', 'consumed'])(
    'a "%s" answer shows the expiry caption and the refresh button, without a cancel',
    async (answer) => {
      api.createQrTicket.mockResolvedValueOnce(ticket('a')).mockResolvedValueOnce(ticket('b'));
      api.pollQrTicket.mockResolvedValueOnce(status(answer, 0));
      const w = mountPanel();
      await tab(w, 'qr').trigger('click');
      await flushPromises();
      await vi.advanceTimersByTimeAsync(1200);
      expect(w.text()).toContain(zhHans.auth.qrExpired);
      await vi.advanceTimersByTimeAsync(10_000);
      expect(api.pollQrTicket).toHaveBeenCalledTimes(1);
      expect(api.cancelQrTicket).not.toHaveBeenCalled();
      await w.find('.login-qr-refresh').trigger('click');
      await flushPromises();
      expect(api.createQrTicket).toHaveBeenCalledTimes(2);
    },
  );

  it('keeps polling every 3000 ms after a failed poll and recovers', async () => {
    api.createQrTicket.mockResolvedValueOnce(ticket('a'));
    api.pollQrTicket
      .mockRejectedValueOnce(new Error('network down'))
      .mockResolvedValueOnce(status('pending', 60));
    const w = mountPanel();
    await tab(w, 'qr').trigger('click');
    await flushPromises();
    await vi.advanceTimersByTimeAsync(1200);
    expect(w.text()).toContain(zhHans.auth.qrError);
    expect(w.find('.login-qr-refresh').exists()).toBe(true);
    await vi.advanceTimersByTimeAsync(2999);
    expect(api.pollQrTicket).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(api.pollQrTicket.mock.calls.map(([t]) => t.ticket)).toEqual(['a', 'a']);
    expect(w.text()).toContain('请在 60 秒内');
  });

  it('shows the error caption without polling when the ticket cannot be made', async () => {
    api.createQrTicket.mockRejectedValueOnce(new Error('INVALID_AUTH_RESPONSE'));
    const w = mountPanel();
    await tab(w, 'qr').trigger('click');
    await flushPromises();
    expect(w.text()).toContain(zhHans.auth.qrError);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(api.pollQrTicket).not.toHaveBeenCalled();
  });

  it('adopts the session of an authenticated answer and reports success once', async () => {
    api.createQrTicket.mockResolvedValueOnce(ticket('a'));
    api.pollQrTicket.mockResolvedValueOnce(status('authenticated', 30, true));
    const w = mountPanel();
    const auth = useAuthStore();
    await tab(w, 'qr').trigger('click');
    await flushPromises();
    await vi.advanceTimersByTimeAsync(1200);
    expect(auth.isAuthenticated).toBe(true);
    expect(w.emitted('success')).toHaveLength(1);
    w.unmount();
    wrapper = undefined;
    // The ticket was consumed by the sign-in; nothing is left to cancel.
    expect(api.cancelQrTicket).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(api.pollQrTicket).toHaveBeenCalledTimes(1);
  });
});

describe('SMS sign-in', () => {
  it('counts the cooldown down on the send button and then offers a resend', async () => {
    api.sendSmsCode.mockResolvedValueOnce({ phone: '13800000001', cooldownSeconds: 2 });
    const w = mountPanel();
    await w.find('input[name="phone"]').setValue('+86 138-0000-0001');
    const send = w.find('.login-send-button');
    expect(send.text()).toBe(zhHans.auth.sendCode);
    await send.trigger('click');
    await flushPromises();
    expect((w.find('input[name="phone"]').element as HTMLInputElement).value).toBe('13800000001');
    expect(send.text()).toBe('2秒后重发');
    expect(send.attributes('disabled')).toBeDefined();
    expect(w.text()).toContain('验证码已发送至 13800000001。');
    await vi.advanceTimersByTimeAsync(1000);
    expect(send.text()).toBe('1秒后重发');
    await vi.advanceTimersByTimeAsync(1000);
    expect(send.text()).toBe(zhHans.auth.resendCode);
    expect(send.attributes('disabled')).toBeUndefined();
  });

  it.each([
    { failure: 'SMS_PHONE_INVALID', line: zhHans.auth.phoneInvalid },
    { failure: 'API_ERROR', line: zhHans.auth.smsSendFailed },
    { failure: 'Failed to fetch: network', line: zhHans.auth.smsSendFailed },
  ])('a send failing with $failure shows "$line"', async ({ failure, line }) => {
    api.sendSmsCode.mockRejectedValueOnce(new Error(failure));
    const w = mountPanel();
    await w.find('.login-send-button').trigger('click');
    await flushPromises();
    expect(w.find('.login-error').text()).toBe(line);
  });

  it.each([
    { failure: 'SMS_CODE_INVALID', line: zhHans.auth.codeInvalid },
    { failure: 'INVALID_SERVER_RESPONSE', line: zhHans.auth.invalidResponse },
    { failure: 'INVALID_AUTH_RESPONSE', line: zhHans.auth.invalidResponse },
    { failure: 'Request TIMEOUT', line: zhHans.auth.networkError },
    { failure: '验证码错误', line: zhHans.auth.smsLoginFailed },
  ])(
    'a sign-in failing with $failure shows "$line" and clears the code',
    async ({ failure, line }) => {
      api.signInBySms.mockRejectedValueOnce(new Error(failure));
      const w = mountPanel();
      await w.find('input[name="phone"]').setValue('13800000001');
      await w.find('input[name="code"]').setValue('12 34');
      await w.find('form').trigger('submit');
      await flushPromises();
      expect(api.signInBySms).toHaveBeenCalledWith('13800000001', '12 34', 'zh-Hans');
      expect(w.find('.login-error').text()).toBe(line);
      expect((w.find('input[name="code"]').element as HTMLInputElement).value).toBe('');
      expect(w.emitted('success')).toBeUndefined();
    },
  );

  it.each([
    { step: 'send', failure: 'SMS_PHONE_INVALID', line: zhHans.auth.phoneInvalid, after: '' },
    { step: 'send', failure: 'API_ERROR', line: zhHans.auth.smsSendFailed, after: '' },
    { step: 'sign-in', failure: 'SMS_PHONE_INVALID', line: zhHans.auth.phoneInvalid, after: '' },
    {
      step: 'sign-in',
      failure: 'SMS_CODE_INVALID',
      line: zhHans.auth.codeInvalid,
      after: zhHans.auth.codeInvalid,
    },
  ])('after a $step failing with $failure, correcting the number leaves "$after"', async (c) => {
    (c.step === 'send' ? api.sendSmsCode : api.signInBySms).mockRejectedValueOnce(
      new Error(c.failure),
    );
    const w = mountPanel();
    const phone = w.find('input[name="phone"]');
    await phone.setValue('1280000000');
    await w.find('input[name="code"]').setValue('123456');
    if (c.step === 'send') await w.find('.login-send-button').trigger('click');
    else await w.find('form').trigger('submit');
    await flushPromises();
    expect(w.find('.login-error').text()).toBe(c.line);
    await phone.setValue('13800000001');
    expect(w.find('.login-error').text()).toBe(c.after);
  });

  it('keeps the typed number when the panel is rendered anew, and forgets it after a sign-in', async () => {
    const phone = () => (wrapper!.find('input[name="phone"]').element as HTMLInputElement).value;
    await mountPanel().find('input[name="phone"]').setValue('1380000');
    wrapper!.unmount();
    mountPanel();
    expect(phone()).toBe('1380000');
    api.signInBySms.mockResolvedValueOnce(session);
    await wrapper!.find('input[name="phone"]').setValue('13800000001');
    await wrapper!.find('input[name="code"]').setValue('123456');
    await wrapper!.find('form').trigger('submit');
    await flushPromises();
    wrapper!.unmount();
    mountPanel();
    expect(phone()).toBe('');
  });

  it('signs in and reports success', async () => {
    api.signInBySms.mockResolvedValueOnce(session);
    const w = mountPanel();
    await w.find('input[name="phone"]').setValue('13800000001');
    await w.find('input[name="code"]').setValue('123456');
    await w.find('form').trigger('submit');
    await flushPromises();
    expect(useAuthStore().isAuthenticated).toBe(true);
    expect(w.emitted('success')).toHaveLength(1);
    expect(w.find('.login-error').text()).toBe('');
  });

  it('keeps the error line in place while a sign-in is checked', async () => {
    api.signInBySms.mockRejectedValueOnce(new Error('SMS_CODE_INVALID'));
    const w = mountPanel();
    const line = () => w.find('.login-error');
    expect(line().classes()).toContain('empty');
    await w.find('input[name="phone"]').setValue('13800000001');
    await w.find('input[name="code"]').setValue('123456');
    await w.find('form').trigger('submit');
    await flushPromises();
    expect(line().text()).toBe(zhHans.auth.codeInvalid);
    expect(line().classes()).not.toContain('empty');

    const checking = deferred<typeof session>();
    api.signInBySms.mockReturnValueOnce(checking.promise);
    await w.find('input[name="code"]').setValue('654321');
    await w.find('form').trigger('submit');
    await flushPromises();
    expect(w.find('.login-submit').attributes('disabled')).toBeDefined();
    // The line is cleared for the new attempt but keeps its place above the button.
    expect(line().exists()).toBe(true);
    expect(line().classes()).toContain('empty');
    expect(line().element.nextElementSibling?.classList.contains('login-submit')).toBe(true);
    checking.resolve(session);
    await flushPromises();
    expect(w.emitted('success')).toHaveLength(1);
  });
});
