#pragma once

#include <string_view>

namespace vorlane::services {

// True when the UTF-8 text holds nothing but Unicode White_Space characters
// (or nothing at all). Bytes that do not decode count as content.
[[nodiscard]] bool isBlankText(std::string_view utf8);

}  // namespace vorlane::services
