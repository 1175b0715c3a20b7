// Maps a sign-in failure message to the catalogue text the panel shows.

export function signInErrorKey(message: string): string {
  if (!message) return '';
  switch (message) {
    case 'SMS_PHONE_INVALID':
      return 'auth.phoneInvalid';
    case 'SMS_CODE_INVALID':
      return 'auth.codeInvalid';
    case 'SMS_SEND_FAILED':
      return 'auth.smsSendFailed';
    case 'INVALID_AUTH_RESPONSE':
    case 'INVALID_SERVER_RESPONSE':
      return 'auth.invalidResponse';
  }
  // The service's own failure texts (a wrong code, say) are never shown as they are.
  return /network|timeout/i.test(message) ? 'auth.networkError' : 'auth.smsLoginFailed';
}
