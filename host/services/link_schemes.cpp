#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "opener.hpp"

namespace vorlane::services {

bool isOpenableUrl(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme(url.substr(0, colon));
  if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  static constexpr std::array<std::string_view, 4> kAllowed = {"http", "https", "mailto", "tel"};
  return std::find(kAllowed.begin(), kAllowed.end(), scheme) != kAllowed.end();
}

}  // namespace vorlane::services
