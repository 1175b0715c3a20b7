#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::services {

// Like a browser's jar: past these, the oldest cookies go first.
struct CookieLimits {
  std::size_t total = 3000;
  std::size_t perHost = 180;
};

// One Netscape-format cookie line, read.
struct CookieLine {
  std::string text;          // normalised line, as written back
  std::string key;           // domain, path and name: one cookie replaces another with the same key
  std::string host;          // domain without a leading dot, lower case
  std::int64_t expires = 0;  // 0: a session cookie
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

// Keeps the newest `perHost` of each host, then the newest `total`; order kept.
[[nodiscard]] std::vector<CookieLine> capCookies(std::vector<CookieLine> oldestFirst,
                                                 const CookieLimits& limits);

// The file's text for these cookies.
[[nodiscard]] std::string cookieFileText(const std::vector<CookieLine>& cookies);

}  // namespace vorlane::services
