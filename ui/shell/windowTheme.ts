import { hostInvoke, isInsideHost } from '../core/hostBridge';

export const THEME_COMMAND = 'window_theme';

/**
 * Inside the host, the window's own widgets (the drop-downs of selects, the confirm and prompt
 * dialogs) follow the page's theme choice; "system" leaves them to the desktop. A stored value
 * other than the three shows the light palette, so the host hears "light".
 */
export function tellHostTheme(choice: string): void {
  if (!isInsideHost()) return;
  const theme = choice === 'system' || choice === 'dark' ? choice : 'light';
  hostInvoke(THEME_COMMAND, { theme }).catch(() => undefined);
}
