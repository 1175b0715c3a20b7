/*
 * Decides whether a page call may run, first by a fixed list of command names and then, for two
 * commands, by the URL they carry. check() goes from the window label to the command name to the
 * URL, and the first test that fails gives the refusal. A URL to fetch must lie on the service
 * origin, as urlInScope() judges it, while a URL to open is judged by its scheme alone.
 */
#include "permissions.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "scope.hpp"

namespace vorlane {
namespace {

// Names match exactly, case included, and a command left out here is refused by check(). The array
// size must equal the number of entries: a larger one would add empty names, which match an empty
// command.
constexpr std::array<std::string_view, 16> kAllowed{
    "save_auth_session",
    "load_auth_session",
    "clear_auth_session",
    "http_fetch",
    "http_fetch_send",
    "http_fetch_read_body",
    "http_fetch_cancel",
    "http_fetch_cancel_body",
    "opener_open_url",
    "opener_reveal_item",
    "clipboard_write_text",
    "window_start_dragging",
    "window_toggle_maximize",
    "window_edit_menu_labels",
    // The texts and theme of the window's own dialogs and drop-downs; no effect beyond them.
    "window_dialog_labels",
    "window_theme",
};

constexpr std::array<std::string_view, 4> kOpenerSchemes{"http", "https", "mailto", "tel"};

}  // namespace

PermissionSet PermissionSet::forMainWindow(std::string serviceOrigin) {
  return PermissionSet("main", std::move(serviceOrigin));
}

bool PermissionSet::allowsCommand(std::string_view command) {
  return std::find(kAllowed.begin(), kAllowed.end(), command) != kAllowed.end();
}

bool PermissionSet::allowsOpenerUrl(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return std::find(kOpenerSchemes.begin(), kOpenerSchemes.end(), scheme) != kOpenerSchemes.end();
}

Result<Unit> PermissionSet::check(std::string_view windowLabel, const std::string& command,
                                  const Json& args) const {
  if (windowLabel != windowLabel_) {
    return makeError(ErrorKind::refused, "window " + std::string(windowLabel) + " has no permissions");
  }
  if (!allowsCommand(command)) return makeError(ErrorKind::refused, "command not allowed: " + command);

  // Stays null unless `url` is there as a text. The key is tested before it is indexed, because
  // `args` is const and indexing cannot add a missing key.
  const auto* url = args.is_object() && args.contains("url") && args["url"].is_string()
                        ? args["url"].get_ptr<const std::string*>()
                        : nullptr;
  if (command == "http_fetch" && url && !urlInScope(serviceOrigin_, *url)) {
    return makeError(ErrorKind::refused, std::string(kScopeRefusal));
  }
  if (command == "opener_open_url" && url && !allowsOpenerUrl(*url)) {
    return makeError(ErrorKind::refused, "url scheme not allowed for opening");
  }
  return Unit{};
}

}  // namespace vorlane
