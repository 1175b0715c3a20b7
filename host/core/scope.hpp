#pragma once

#include <string_view>

namespace vorlane {

// True when `url` lies on `origin` (an https origin such as
// "https://127.0.0.1:43117"): same scheme, host and port, no userinfo,
// any path, query or fragment. Used for forwarding and its redirects.
[[nodiscard]] bool urlInScope(std::string_view origin, std::string_view url);

// The error text for a URL refused by the forwarding scope.
inline constexpr std::string_view kScopeRefusal = "url not allowed on the configured scope";

}  // namespace vorlane
