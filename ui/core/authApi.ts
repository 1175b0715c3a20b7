import { apiPostForm, clientKind } from './api';
import { sessionFromReply } from './session';
import type { AuthSession } from './session';
import { toNumber } from './text';

const MODULE = 'desktop_auth';

export interface SmsSent {
  phone: string;
  cooldownSeconds: number;
}

export interface SignInTicket {
  ticket: string;
  pollSecret: string;
  qrContent: string;
  expiresIn: number;
}

export interface TicketStatus {
  status: string;
  secondsLeft: number;
  session: AuthSession | null;
}

type Reply = Record<string, unknown>;

function record(value: unknown): Reply {
  return typeof value === 'object' && value !== null ? (value as Reply) : {};
}

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

// Mainland mobile numbers only; "+86" or "86" in front is tolerated.
export function normalizePhone(input: string): string {
  let digits = (input ?? '').replace(/\D/g, '');
  if (digits.length === 13 && digits.startsWith('86')) digits = digits.slice(2);
  return /^1[3-9]\d{9}$/.test(digits) ? digits : '';
}

// Returns the code's digits, or the empty text when it is not 4 to 6 of them.
export function normalizeCode(input: string): string {
  const digits = (input ?? '').replace(/\D/g, '');
  return digits.length >= 4 && digits.length <= 6 ? digits : '';
}

export async function sendSmsCode(phone: string): Promise<SmsSent> {
  const normalized = normalizePhone(phone);
  if (!normalized) throw new Error('SMS_PHONE_INVALID');
  const data = record(await apiPostForm(MODULE, 'send_sms', { phone: normalized }));
  return {
    phone: text(data.phone) || normalized,
    cooldownSeconds: Math.max(1, toNumber(data.sms_time) || 60),
  };
}

export async function signInBySms(
  phone: string,
  code: string,
  locale: string,
): Promise<AuthSession> {
  const normalized = normalizePhone(phone);
  if (!normalized) throw new Error('SMS_PHONE_INVALID');
  const digits = normalizeCode(code);
  if (!digits) throw new Error('SMS_CODE_INVALID');
  const data = await apiPostForm(MODULE, 'sms_login', {
    phone: normalized,
    code: digits,
    client: clientKind(),
    locale,
    lang: locale,
  });
  return sessionFromReply(data, normalized);
}

export async function createQrTicket(): Promise<SignInTicket> {
  const data = record(await apiPostForm(MODULE, 'create', { client: clientKind() }));
  const ticket = text(data.ticket);
  const pollSecret = text(data.poll_secret);
  const qrContent = text(data.qr_content);
  if (!ticket || !pollSecret || !qrContent) throw new Error('INVALID_AUTH_RESPONSE');
  return { ticket, pollSecret, qrContent, expiresIn: toNumber(data.expires_in) || 300 };
}

export async function pollQrTicket(ticket: SignInTicket): Promise<TicketStatus> {
  const data = record(
    await apiPostForm(MODULE, 'status', { ticket: ticket.ticket, poll_secret: ticket.pollSecret }),
  );
  const status = text(data.status) || 'pending';
  return {
    status,
    secondsLeft: toNumber(data.expires_in),
    session: status === 'authenticated' ? sessionFromReply(data, '') : null,
  };
}

export async function cancelQrTicket(ticket: SignInTicket): Promise<void> {
  await apiPostForm(MODULE, 'cancel', { ticket: ticket.ticket, poll_secret: ticket.pollSecret });
}
