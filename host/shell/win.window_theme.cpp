/*
 * Makes a window's title bar dark or light through DWM, and reads the user's apps setting from the
 * registry when the theme choice is "system".
 */
#include "win.window_theme.hpp"

#include <dwmapi.h>

namespace vorlane::shell {
namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE: 20 from Windows 10 20H1 on; older headers do not name it.
constexpr DWORD kDarkTitleBar = 20;

bool systemPrefersDark() {
  DWORD light = 1;
  DWORD size = sizeof light;
  const LSTATUS read =
      RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  // A failed read, such as a missing value, counts as light: it takes a stored 0 to answer true.
  return read == ERROR_SUCCESS && light == 0;
}

}  // namespace

void applyTitleBarTheme(HWND window, WindowTheme theme) {
  if (window == nullptr) return;
  const BOOL dark = theme == WindowTheme::dark || (theme == WindowTheme::system && systemPrefersDark());
  DwmSetWindowAttribute(window, kDarkTitleBar, &dark, sizeof dark);
}

}  // namespace vorlane::shell
