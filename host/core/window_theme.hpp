#pragma once

#include <optional>

#include "command.hpp"

namespace vorlane {

// The page's theme choice; the window's own widgets (drop-downs, dialogs) follow it.
enum class WindowTheme { system, light, dark };

// The choice from a `window_theme` call: {theme: "system" | "light" | "dark"}.
[[nodiscard]] Result<WindowTheme> windowThemeFrom(const Json& args);

// The page's theme calls, merged before they reach the toolkit, where each one restyles every widget: the
// theme already shown asks for nothing, and of the changes that come while one is waiting to be applied only
// the last counts. Starts at "system", the toolkit's own state.
class ThemeRequests {
 public:
  // Notes `theme`; true when an apply must be scheduled (none is waiting yet).
  [[nodiscard]] bool request(WindowTheme theme);
  // At the scheduled time: the theme to apply, nothing when the last one asked is already shown.
  [[nodiscard]] std::optional<WindowTheme> take();

 private:
  WindowTheme shown_ = WindowTheme::system;
  std::optional<WindowTheme> waiting_;
};

}  // namespace vorlane
