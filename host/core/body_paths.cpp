/*
 * Picks the token out of a body path, accepting only the prefix followed by exactly 32 lowercase
 * hex digits; the result points into the caller's text.
 */
#include "body_paths.hpp"

#include <algorithm>

namespace vorlane {

std::optional<std::string_view> bodyPathToken(std::string_view path) {
  if (path.substr(0, kBodyPathPrefix.size()) != kBodyPathPrefix) return std::nullopt;
  const auto token = path.substr(kBodyPathPrefix.size());
  const bool hex = std::all_of(token.begin(), token.end(),
                               [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  if (token.size() != 32 || !hex) return std::nullopt;
  return token;
}

}  // namespace vorlane
