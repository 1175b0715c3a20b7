/*
 * Reads the page's theme choice and merges quick changes into one apply. request() tells the
 * caller when to schedule, and take() must follow each true answer, because until then further
 * requests only replace the waiting theme.
 */
#include "window_theme.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace vorlane {

Result<WindowTheme> windowThemeFrom(const Json& args) {
  constexpr std::array<std::pair<std::string_view, WindowTheme>, 3> kNames{{
      {"system", WindowTheme::system},
      {"light", WindowTheme::light},
      {"dark", WindowTheme::dark},
  }};
  const auto it = args.is_object() ? args.find("theme") : args.end();
  if (args.is_object() && it != args.end() && it->is_string()) {
    for (const auto& [name, theme] : kNames) {
      if (it->get_ref<const std::string&>() == name) return theme;
    }
  }
  return makeError(ErrorKind::invalid_argument, "invalid argument `theme`: expected system, light or dark");
}

bool ThemeRequests::request(WindowTheme theme) {
  if (waiting_) {
    // With system shown, dark returns true, a light after it false, and take() gives light.
    waiting_ = theme;
    return false;
  }
  if (theme == shown_) return false;
  waiting_ = theme;
  return true;
}

std::optional<WindowTheme> ThemeRequests::take() {
  // Emptied even when nothing is to be applied, so the next request can schedule again.
  const auto theme = std::exchange(waiting_, std::nullopt);
  if (!theme || *theme == shown_) return std::nullopt;
  shown_ = *theme;
  return theme;
}

}  // namespace vorlane
