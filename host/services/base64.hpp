#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorlane::services {

// Standard alphabet with padding (RFC 4648 section 4).
[[nodiscard]] std::string base64Encode(std::string_view bytes);
// The same for `bytes` followed by `last`, without copying them first.
[[nodiscard]] std::string base64Encode(std::string_view bytes, char last);

// Strict: padding required, no white space, no other alphabet; nullopt otherwise.
[[nodiscard]] std::optional<std::string> base64Decode(std::string_view text);

}  // namespace vorlane::services
