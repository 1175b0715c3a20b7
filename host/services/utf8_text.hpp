#pragma once

#include <string>
#include <string_view>

namespace vorlane::services {

// Decodes one scalar value at `i`; returns its length, or 0 for a malformed,
// overlong or surrogate sequence.
std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t& out);

[[nodiscard]] bool isValidUtf8(std::string_view text);

// UTF-8 without NUL: text that arrives whole wherever it is handed on as a C string.
[[nodiscard]] bool isWholeText(std::string_view text);

// Header bytes as text: UTF-8 when they are, otherwise read as Latin-1 the way
// browsers read header bytes.
[[nodiscard]] std::string headerText(std::string_view bytes);

}  // namespace vorlane::services
