interface PlatformText {
  platform?: string;
  userAgent?: string;
}

/**
 * The sign-in note names the store that keeps the session: on Linux the system keyring
 * (Secret Service), elsewhere the macOS Keychain or the Windows Credential Manager.
 */
export function secureStorageKey(
  nav: PlatformText | undefined = typeof navigator === 'undefined' ? undefined : navigator,
): 'auth.secureStorage' | 'auth.secureStorageLinux' {
  const text = `${nav?.platform ?? ''} ${nav?.userAgent ?? ''}`;
  return /linux/i.test(text) && !/android|cros/i.test(text)
    ? 'auth.secureStorageLinux'
    : 'auth.secureStorage';
}
