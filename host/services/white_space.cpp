/*
 * Decides whether UTF-8 text is blank by decoding it one character at a time and stopping at the
 * first that is not white space.
 */
#include "white_space.hpp"

#include "utf8_text.hpp"

namespace vorlane::services {
namespace {

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

bool isBlankText(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    const auto length = decodeUtf8(utf8, i, c);
    // Length 0 has to leave here too, since `i` would otherwise stand still.
    if (length == 0 || !isWhiteSpace(c)) return false;
    i += length;
  }
  return true;
}

}  // namespace vorlane::services
