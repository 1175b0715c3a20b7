import { describe, expect, it } from 'vitest';
import { secureStorageKey } from './platformNote';

describe('secureStorageKey', () => {
  it.each([
    [
      {
        platform: 'Linux x86_64',
        userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15',
      },
      'auth.secureStorageLinux',
    ],
    [
      { platform: '', userAgent: 'Mozilla/5.0 (X11; Ubuntu; Linux aarch64)' },
      'auth.secureStorageLinux',
    ],
    [
      { platform: 'Win32', userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) Edg/120' },
      'auth.secureStorage',
    ],
    [
      { platform: 'MacIntel', userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)' },
      'auth.secureStorage',
    ],
    [
      { platform: 'Linux armv8l', userAgent: 'Mozilla/5.0 (Linux; Android 14)' },
      'auth.secureStorage',
    ],
    [{}, 'auth.secureStorage'],
  ])('%o → %s', (nav, key) => {
    expect(secureStorageKey(nav)).toBe(key);
  });
});
