export interface HostBridge {
  invoke(command: string, args: object): Promise<unknown>;
}

declare global {
  interface Window {
    __VORLANE_HOST__?: HostBridge;
  }
}

function bridge(): HostBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__VORLANE_HOST__;
}

// The bridge's start-up script defines the mark; a plain browser has none.
export function isInsideHost(): boolean {
  return typeof bridge()?.invoke === 'function';
}

export function hostInvoke<T = unknown>(command: string, args: object = {}): Promise<T> {
  const host = bridge();
  if (!host) return Promise.reject(new Error('HOST_UNAVAILABLE'));
  return host.invoke(command, args) as Promise<T>;
}
