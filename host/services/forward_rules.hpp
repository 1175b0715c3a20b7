#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "../core/result.hpp"
#include "forwarder.hpp"

namespace vorlane::services {

inline constexpr int kMaxRedirects = 20;

// What every forwarded request must pass before anything is sent: one of the methods a page of this app sends
// (GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS, in capitals), a URL inside the scope of `serviceOrigin`,
// header names that are tokens, values without line breaks, none of the headers a browser keeps from a page.
[[nodiscard]] Result<Unit> checkForwardRequest(const ForwardRequest& request, std::string_view serviceOrigin);

// Header names compare without regard to letter case.
[[nodiscard]] bool sameHeaderName(std::string_view a, std::string_view b);

[[nodiscard]] bool isRedirect(long status);
// The page reads no body for these.
[[nodiscard]] bool isBodyless(long status);

// The request of the next hop after a redirect of `status` to `target`: like a browser, a 303
// (other than for HEAD), and a 301 or 302 of a POST, become a GET without body or body headers.
void redirectRequest(ForwardRequest& request, long status, std::string target);

// `reference` (absolute or relative, as in a Location header) read against the absolute URL
// `base` (RFC 3986 5.2); nullopt when `base` has no authority.
[[nodiscard]] std::optional<std::string> resolveReference(std::string_view base, std::string_view reference);

}  // namespace vorlane::services
