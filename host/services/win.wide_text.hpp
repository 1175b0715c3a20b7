#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorlane::services::win {

// UTF-8 <-> UTF-16, strict: nullopt for text that is not valid in its encoding.
[[nodiscard]] std::optional<std::wstring> widen(std::string_view text);
[[nodiscard]] std::optional<std::string> narrow(std::wstring_view text);

// The system's own description of an error code, in UTF-8, ending in the code: "... (1168)".
[[nodiscard]] std::string systemMessage(unsigned long code);

}  // namespace vorlane::services::win
