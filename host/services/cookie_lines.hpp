#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::services {

// Past these the oldest cookies go first. A request carries at most 150 cookies in a Cookie header of
// under 8190 bytes and leaves the rest out without a word, so the jar keeps no more than that for
// any one host: a kept cookie is always a sent one.
struct CookieLimits {
  std::size_t total = 3000;
  std::size_t perRequest = 150;     // cookies that can go to one host together
  std::size_t requestBytes = 8190;  // "Cookie: " and "name=value; " for each of them
};

// One Netscape-format cookie line, read.
struct CookieLine {
  std::string text;           // normalised line, as written back
  std::string key;            // domain, path and name: one cookie replaces another with the same key
  std::string host;           // domain without a leading dot, lower case
  bool subdomains = false;    // also sent to the hosts under `host`
  std::size_t pairBytes = 0;  // name and value
  std::int64_t expires = 0;   // 0: a session cookie
};

// The line read leniently: a path that does not start with "/" becomes "/",
// which is how the client matched it. nullopt for a line that is not a cookie.
[[nodiscard]] std::optional<CookieLine> readCookieLine(std::string_view line);

// Every cookie line of a jar file's text, oldest first, in linear time: lines
// that are not cookies and cookies expired by `now` are dropped, a later line
// with the same key replaces the value but keeps the place of the earlier one,
// and the jar is capped to `limits`.
[[nodiscard]] std::vector<CookieLine> readCookieFile(std::string_view text, std::int64_t now,
                                                     const CookieLimits& limits);

// Keeps, newest first, each cookie that still fits every host it goes to (its own and, for a
// domain cookie, the hosts under it that the jar knows) and the `total`; order kept.
[[nodiscard]] std::vector<CookieLine> capCookies(std::vector<CookieLine> oldestFirst,
                                                 const CookieLimits& limits);

// The file's text for these cookies.
[[nodiscard]] std::string cookieFileText(const std::vector<CookieLine>& cookies);

}  // namespace vorlane::services
