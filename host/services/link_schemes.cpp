#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "opener.hpp"
#include "utf8_text.hpp"

namespace vorlane::services {
namespace {

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// C0, DEL and C1 (or bytes that are not UTF-8): a handler may read them as the end of a line or of
// the address.
bool hasControlCharacter(std::string_view url) {
  for (std::size_t i = 0; i < url.size();) {
    char32_t c = 0;
    const auto length = decodeUtf8(url, i, c);
    if (length == 0) return true;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    i += length;
  }
  return false;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Some mail programs attach the local file that an attach or attachment field names. Fields are
// split the loosest way any of them reads them, so no spelling slips through; a name with a control
// character in it is refused too, as a program may cut the name there ("attach" NUL reads "attach").
bool hasRefusedField(std::string_view mailto) {
  const auto query = mailto.find('?');
  if (query == std::string_view::npos) return false;
  std::string_view rest = mailto.substr(query + 1);
  while (!rest.empty()) {
    const auto end = rest.find_first_of("&;?");
    const auto field = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const std::string name = lowerAscii(percentDecoded(field.substr(0, field.find('='))));
    if (hasControlCharacter(name)) return true;
    const auto first = name.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    const auto trimmed = std::string_view(name).substr(first, name.find_last_not_of(" \t") - first + 1);
    if (trimmed == "attach" || trimmed == "attachment") return true;
  }
  return false;
}

}  // namespace

bool isOpenableUrl(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(url.front()))) return false;
  const std::string scheme = lowerAscii(url.substr(0, colon));
  static constexpr std::array<std::string_view, 4> kAllowed = {"http", "https", "mailto", "tel"};
  if (std::find(kAllowed.begin(), kAllowed.end(), scheme) == kAllowed.end()) return false;
  if (hasControlCharacter(url)) return false;
  return scheme != "mailto" || !hasRefusedField(url);
}

}  // namespace vorlane::services
