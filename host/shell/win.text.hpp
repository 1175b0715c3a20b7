#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vorlane::shell {

// UTF-8 inside, UTF-16 at the Win32 and COM calls. Invalid input becomes U+FFFD, never lost.
[[nodiscard]] std::wstring toWide(std::string_view text);
[[nodiscard]] std::string toUtf8(std::wstring_view text);

// `text` for a menu entry or a button, which read "&" as the mark of a shortcut letter: the
// page's texts mean it literally.
[[nodiscard]] std::wstring literalLabel(std::string_view text);

}  // namespace vorlane::shell
