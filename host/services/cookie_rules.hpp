#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cookie_lines.hpp"

namespace vorlane::services {

// One cookie as RFC 6265 keeps it.
struct Cookie {
  std::string name;
  std::string value;
  std::string domain;  // lower case, no leading dot
  std::string path;
  bool hostOnly = true;
  bool secure = false;
  bool httpOnly = false;
  std::int64_t expires = 0;  // seconds since 1970; 0: a session cookie
};

// The parts of a request URL that cookies are matched against.
struct CookieTarget {
  bool secure = false;
  std::string host;  // lower case, IPv6 without brackets
  std::string path;  // "/" when empty
};

[[nodiscard]] std::optional<CookieTarget> cookieTargetOf(std::string_view url);

// A Set-Cookie header's value received from `target` at `now`, or nullopt when the cookie is
// refused: no name, a domain the host does not lie in, a secure cookie over plain HTTP, text that
// the jar's file could not hold. A cookie already expired is returned: it deletes its namesake.
[[nodiscard]] std::optional<Cookie> parseSetCookie(std::string_view header, const CookieTarget& target,
                                                   std::int64_t now);

// Whether the cookie goes with a request to `target` at `now`: domain, host-only, path, secure, expiry.
[[nodiscard]] bool cookieMatches(const Cookie& cookie, const CookieTarget& target, std::int64_t now);

// The Cookie header for `target` from cookies oldest first: longer paths first, then older.
// Empty when none matches.
[[nodiscard]] std::string cookieHeader(const std::vector<Cookie>& oldestFirst, const CookieTarget& target,
                                       std::int64_t now);

// The cookie file's line and back, in the format the jar's file has on every system.
[[nodiscard]] std::optional<CookieLine> cookieLineOf(const Cookie& cookie);
[[nodiscard]] std::optional<Cookie> cookieOfLine(const CookieLine& line);

// An HTTP date of a cookie's Expires attribute (RFC 6265 5.1.1), in seconds since 1970.
[[nodiscard]] std::optional<std::int64_t> parseCookieDate(std::string_view text);

}  // namespace vorlane::services
