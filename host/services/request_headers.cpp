/*
 * Decides which methods and request headers are forbidden. Names are lowered before they are
 * looked up in fixed lists, so letter case makes no difference. A header is refused for its exact
 * name, for its prefix, or, if it is a method override, for a value that names a forbidden method.
 * That last check goes back through isForbiddenMethod, so a method and its override follow one
 * list.
 */
#include "request_headers.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace vorlane::services {
namespace {

constexpr std::array<std::string_view, 22> kForbidden = {
    "accept-charset",
    "accept-encoding",
    "access-control-request-headers",
    "access-control-request-method",
    "connection",
    "content-length",
    "cookie",
    "cookie2",
    "date",
    "dnt",
    "expect",
    "host",
    "keep-alive",
    "origin",
    "referer",
    "set-cookie",
    "te",
    "trailer",
    "transfer-encoding",
    "upgrade",
    "via",
    "http2-settings",
};

// Matched with the hyphen: "sec-fetch-mode" is refused, "second" is not.
constexpr std::array<std::string_view, 2> kForbiddenPrefixes = {"proxy-", "sec-"};

// These names are not refused by themselves; the value decides. Entries must be lower case, as in
// the other lists, because the lookup key is.
constexpr std::array<std::string_view, 3> kMethodOverrides = {"x-http-method", "x-http-method-override",
                                                              "x-method-override"};

constexpr std::array<std::string_view, 3> kForbiddenMethods = {"connect", "trace", "track"};

std::string lower(std::string_view text) {
  std::string out(text);
  // Taken as unsigned char because std::tolower is undefined for negative values other than EOF,
  // which bytes above 0x7F can be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A method override naming a method the page may not use is as bad as the method.
bool overridesToForbiddenMethod(std::string_view value) {
  // Kept in a named string because rest is a view into it for the whole loop.
  const std::string methods = lower(value);
  std::string_view rest = methods;
  for (;;) {
    const auto comma = rest.find(',');
    // For "GET, Trace" the first pass tests "get", the second trims " trace" to "trace" and
    // returns true. In the last item comma is npos, so substr takes all that remains; an empty
    // value is tested as one empty item and passes.
    if (isForbiddenMethod(trim(rest.substr(0, comma)))) return true;
    if (comma == std::string_view::npos) return false;
    rest.remove_prefix(comma + 1);
  }
}

}  // namespace

bool isForbiddenMethod(std::string_view method) { return contains(kForbiddenMethods, lower(method)); }

bool isForbiddenRequestHeader(std::string_view name, std::string_view value) {
  const std::string key = lower(name);
  if (contains(kForbidden, key)) return true;
  if (std::any_of(kForbiddenPrefixes.begin(), kForbiddenPrefixes.end(),
                  [&](std::string_view prefix) { return key.starts_with(prefix); })) {
    return true;
  }
  // Only here does the value count, so "x-http-method: PUT" is allowed and "x-http-method: TRACE"
  // is refused.
  return contains(kMethodOverrides, key) && overridesToForbiddenMethod(value);
}

}  // namespace vorlane::services
