#pragma once

#include "command.hpp"

namespace vorlane {

// The page's theme choice; the window's own widgets (drop-downs, dialogs) follow it.
enum class WindowTheme { system, light, dark };

// The choice from a `window_theme` call: {theme: "system" | "light" | "dark"}.
[[nodiscard]] Result<WindowTheme> windowThemeFrom(const Json& args);

}  // namespace vorlane
