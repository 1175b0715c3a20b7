#pragma once

#include <string>
#include <string_view>

#include "../core/result.hpp"

namespace vorlane::services {

// Whether the clipboard can hold exactly `text`: text it would cut (NUL) or misread (not UTF-8) is
// refused the way the vault refuses it (clipboard_text.cpp).
[[nodiscard]] Result<Unit> checkClipboardText(std::string_view text);

// Puts plain text, checked above, on the system clipboard (gtk.clipboard.cpp). UI thread only.
Result<Unit> writeClipboardText(const std::string& text);

}  // namespace vorlane::services
