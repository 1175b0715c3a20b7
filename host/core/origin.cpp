/*
 * Reduces an address to its lower-cased scheme and authority, and allows navigation when that
 * equals the app's origin.
 */
#include "origin.hpp"

#include <algorithm>
#include <cctype>

namespace vorlane {

std::string originOf(std::string_view url) {
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return {};
  const auto authorityEnd = url.find_first_of("/?#", schemeEnd + 3);
  std::string out(url.substr(0, authorityEnd));
  if (out.size() == schemeEnd + 3) return {};
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool navigationAllowed(std::string_view url, std::string_view appOrigin) {
  if (url == "about:blank" || url == "about:srcdoc") return true;
  // Without the empty test, an empty `appOrigin` would match any address that has no origin.
  return !appOrigin.empty() && originOf(url) == appOrigin;
}

}  // namespace vorlane
