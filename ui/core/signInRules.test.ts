import { beforeEach, describe, expect, it, vi } from 'vitest';
import { apiPostForm } from './api';
import { normalizeCode, normalizePhone, sendSmsCode, signInBySms } from './authApi';
import { renderQrImage } from './qrImage';
import { signInErrorKey } from './signInError';

vi.mock('./api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./api')>()),
  apiPostForm: vi.fn(),
}));
const post = vi.mocked(apiPostForm);

beforeEach(() => post.mockReset());

describe('phone normaliser', () => {
  it.each([
    ['13800000001', '13800000001'],
    ['+86 138 0000 0001', '13800000001'],
    ['+86-138-0000-0001', '13800000001'],
    ['8613800000001', '13800000001'],
    ['(0086) 13800000001', ''],
    ['12800000001', ''],
    ['1380000000', ''],
    ['138000000012', ''],
    ['8612800000001', ''],
    ['23800000001', ''],
    ['', ''],
  ])('%j -> %j', (input, expected) => {
    expect(normalizePhone(input)).toBe(expected);
  });
});

describe('code rule', () => {
  it.each([
    ['1234', '1234'],
    ['12 34 56', '123456'],
    ['123', ''],
    ['1234567', ''],
    ['abcd', ''],
  ])('%j -> %j', (input, expected) => {
    expect(normalizeCode(input)).toBe(expected);
  });
});

describe('requests refused before they are sent', () => {
  it.each(['12800000001', '1380000000'])('an invalid phone %s sends no code', async (phone) => {
    await expect(sendSmsCode(phone)).rejects.toThrow('SMS_PHONE_INVALID');
    await expect(signInBySms(phone, '123456', 'zh-Hans')).rejects.toThrow('SMS_PHONE_INVALID');
    expect(post).not.toHaveBeenCalled();
  });

  it('a three-digit code is refused without a request', async () => {
    await expect(signInBySms('13800000001', '123', 'ko')).rejects.toThrow('SMS_CODE_INVALID');
    expect(post).not.toHaveBeenCalled();
  });

  it('sends the digits of a spaced code with the client kind and the locale', async () => {
    post.mockResolvedValueOnce({ key: ' t ', userid: 9 });
    const session = await signInBySms('+86 13800000001', '12 34 56', 'ko');
    expect(post).toHaveBeenCalledWith('desktop_auth', 'sms_login', {
      phone: '13800000001',
      code: '123456',
      client: expect.stringMatching(/^(windows|macos)$/),
      locale: 'ko',
      lang: 'ko',
    });
    expect(session.user).toMatchObject({ id: '9', username: '13800000001' });
  });

  it.each([
    [{}, '13800000001', 60],
    [{ phone: '138****0001', sms_time: '0' }, '138****0001', 60],
    [{ sms_time: 45 }, '13800000001', 45],
    [{ sms_time: 0.2 }, '13800000001', 1],
  ])('send reply %j shows %s with a %i s cooldown', async (reply, phone, seconds) => {
    post.mockResolvedValueOnce(reply);
    expect(await sendSmsCode('13800000001')).toEqual({ phone, cooldownSeconds: seconds });
  });
});

describe('error line', () => {
  it.each([
    ['', ''],
    ['SMS_PHONE_INVALID', 'auth.phoneInvalid'],
    ['SMS_CODE_INVALID', 'auth.codeInvalid'],
    ['SMS_SEND_FAILED', 'auth.smsSendFailed'],
    ['INVALID_AUTH_RESPONSE', 'auth.invalidResponse'],
    ['INVALID_SERVER_RESPONSE', 'auth.invalidResponse'],
    ['NetworkError when attempting to fetch resource.', 'auth.networkError'],
    ['Gateway Timeout', 'auth.networkError'],
    ['Request cancelled', 'auth.smsLoginFailed'],
    ['验证码错误', 'auth.smsLoginFailed'],
    ['AUTH_FAILED', 'auth.smsLoginFailed'],
  ])('%j -> %j', (message, key) => {
    expect(signInErrorKey(message)).toBe(key);
  });
});

describe('QR image', () => {
  it('is a 224-pixel square PNG data address', async () => {
    const url = await renderQrImage('vorlane://desktop-login?ticket=abc123');
    expect(url.startsWith('data:image/png;base64,')).toBe(true);
    const png = Buffer.from(url.slice('data:image/png;base64,'.length), 'base64');
    // IHDR: width and height, big-endian, right after the signature and chunk header.
    expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([224, 224]);
  });
});
