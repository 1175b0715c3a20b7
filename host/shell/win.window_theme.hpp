#pragma once

#include <windows.h>

#include "core/window_theme.hpp"

namespace vorlane::shell {

// A dark or light title bar for `window` as the page's theme choice says; "system" follows the
// apps setting of Windows. Older systems keep their own frame.
void applyTitleBarTheme(HWND window, WindowTheme theme);

}  // namespace vorlane::shell
