#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "core/script_dialog.hpp"
#include "core/window_theme.hpp"

namespace vorlane::shell {

// A page's alert, confirm or prompt as a modal dialog of our own on `owner`: the layout's title,
// message, a prompt's field and the page's button texts (cancel, then the default accept button).
// Enter accepts; Escape and the close button cancel. Returns the field's text (empty without a
// field) when accepted, nothing when cancelled.
[[nodiscard]] std::optional<std::string> runScriptDialog(HWND owner, const ScriptDialogLayout& layout,
                                                         WindowTheme theme);

}  // namespace vorlane::shell
