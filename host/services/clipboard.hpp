#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "../core/result.hpp"

namespace vorlane::services {

// The most another program can be handed in one paste: from about 16 MiB an X11 paste hangs or gets nothing
// (the X server's largest request). Windows keeps the same cap, so the page meets one rule.
inline constexpr std::size_t kMaxClipboardTextBytes = std::size_t{16} << 20;

// Whether the clipboard can hold exactly `text`: text it would cut (NUL) or misread (not UTF-8) is refused
// the way the vault refuses it, and so is UTF-8 longer than kMaxClipboardTextBytes (clipboard_text.cpp).
[[nodiscard]] Result<Unit> checkClipboardText(std::string_view text);

// Puts plain text, checked above, on the system clipboard (gtk.clipboard.cpp). UI thread only.
Result<Unit> writeClipboardText(const std::string& text);

}  // namespace vorlane::services
