/*
 * Decides which requests may leave the host and where a redirect leads, with functions that keep
 * no state between calls. A request is tested for its method, its URL and its headers, and the
 * first test that fails gives the error. For a 3xx reply the Location value is resolved against
 * the current URL, and the request is then rewritten in place for its next hop. The resolver makes
 * no scope check of its own, so the forwarder makes one between these two steps.
 */
#include "forward_rules.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "../core/scope.hpp"
#include "request_headers.hpp"

namespace vorlane::services {
namespace {

// Takes unsigned char because std::isalnum is undefined for negative values, which a plain char
// above 0x7F can have.
bool isTokenChar(unsigned char c) {
  return std::isalnum(c) != 0 ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return isTokenChar(c); });
}

// What a page of this app can mean. Anything else (WebDAV's PROPFIND, a made-up token) would meet a server
// that may answer it out of step with the connection, so it is never sent.
constexpr std::array<std::string_view, 7> kSentMethods = {"GET",   "HEAD",   "POST",   "PUT",
                                                          "PATCH", "DELETE", "OPTIONS"};

// CR, LF or NUL in a value would let the page write its own header lines.
bool isFieldValue(std::string_view text) {
  // The length 3 is given because a view built from the literal alone would end before the NUL,
  // and a NUL would then pass.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// RFC 3986 5.2.4.
std::string removeDotSegments(std::string_view path) {
  // Traced for /a/b/../c: out grows to /a/b, then the leading /../ becomes / and cuts out back to
  // /a, and the last segment makes it /a/c.
  std::string out;
  while (!path.empty()) {
    if (path.starts_with("../")) {
      path.remove_prefix(3);
    } else if (path.starts_with("./")) {
      path.remove_prefix(2);
    } else if (path.starts_with("/./")) {
      path.remove_prefix(2);
    } else if (path == "/.") {
      path = "/";
    } else if (path.starts_with("/../") || path == "/..") {
      // A final /.. turns into / and not into nothing, so /a/b/.. gives /a/ with its closing
      // slash.
      path = path.size() == 3 ? std::string_view("/") : path.substr(3);
      const auto cut = out.rfind('/');
      out.erase(cut == std::string::npos ? 0 : cut);
    } else if (path == "." || path == "..") {
      path = {};
    } else {
      // The search skips a leading slash, so a segment moves over together with the slash before
      // it and the loop advances by at least one character.
      const auto next = path.find('/', path.front() == '/' ? 1 : 0);
      out.append(path.substr(0, next));
      path.remove_prefix(next == std::string_view::npos ? path.size() : next);
    }
  }
  return out;
}

}  // namespace

Result<Unit> checkForwardRequest(const ForwardRequest& request, std::string_view serviceOrigin) {
  if (!isToken(request.method)) return makeError(ErrorKind::invalid_argument, "invalid HTTP method");
  if (isForbiddenMethod(request.method) ||
      std::find(kSentMethods.begin(), kSentMethods.end(), request.method) == kSentMethods.end()) {
    // The comparison is exact, so get in small letters is a valid token but ends here.
    return makeError(ErrorKind::refused, "the method " + request.method + " may not be sent");
  }
  if (!urlInScope(serviceOrigin, request.url) || !isFieldValue(request.url)) {
    return makeError(ErrorKind::refused, std::string(kScopeRefusal));
  }
  for (const auto& [name, value] : request.headers) {
    if (!isToken(name)) return makeError(ErrorKind::invalid_argument, "invalid header name");
    if (isForbiddenRequestHeader(name, value)) {
      return makeError(ErrorKind::refused, "the header " + name + " may not be set by the page");
    }
    if (!isFieldValue(value))
      return makeError(ErrorKind::invalid_argument, "invalid value for header " + name);
  }
  return Unit{};
}

bool sameHeaderName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isBodyless(long status) {
  return status == 101 || status == 103 || status == 204 || status == 205 || status == 304;
}

// A 307 or 308 leaves method and body alone; a 301 turns POST into GET but leaves PUT as PUT.
// Headers other than the three erased ones go along to the next hop.
void redirectRequest(ForwardRequest& request, long status, std::string target) {
  const bool toGet = (status == 303 && request.method != "HEAD") ||
                     ((status == 301 || status == 302) && request.method == "POST");
  if (toGet) {
    request.method = "GET";
    request.body.reset();
    request.streamedBodySize.reset();
    std::erase_if(request.headers, [](const auto& h) {
      return sameHeaderName(h.first, "Content-Type") || sameHeaderName(h.first, "Content-Length") ||
             sameHeaderName(h.first, "Content-Encoding");
    });
  }
  request.url = std::move(target);
}

std::optional<std::string> resolveReference(std::string_view base, std::string_view reference) {
  const auto schemeEnd = base.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  const auto authorityEnd = base.find_first_of("/?#", schemeEnd + 3);
  const auto origin = base.substr(0, authorityEnd);
  auto basePath = authorityEnd == std::string_view::npos ? std::string_view() : base.substr(authorityEnd);
  basePath = basePath.substr(0, basePath.find('#'));
  const auto query = basePath.find('?');
  const auto baseQuery = query == std::string_view::npos ? std::string_view() : basePath.substr(query);
  basePath = basePath.substr(0, query);

  // A scheme of its own: absolute.
  const auto colon = reference.find(':');
  // A colon after a slash, ? or # is not the end of a scheme, so a/b:c stays relative. With none
  // of these in the reference the search yields npos, which is larger than the colon's position.
  if (colon != std::string_view::npos && colon > 0 && reference.find_first_of("/?#") > colon &&
      std::isalpha(static_cast<unsigned char>(reference.front()))) {
    return std::string(reference);
  }
  if (reference.starts_with("//")) return std::string(base.substr(0, schemeEnd + 1)) + std::string(reference);

  const auto fragment = reference.find('#');
  auto tail = reference.substr(0, fragment);
  const auto fragmentText =
      fragment == std::string_view::npos ? std::string_view() : reference.substr(fragment);
  const auto refQuery = tail.find('?');
  const auto refPath = tail.substr(0, refQuery);
  const auto refQueryText = refQuery == std::string_view::npos ? std::string_view() : tail.substr(refQuery);

  std::string path;
  std::string_view queryText = refQueryText;
  if (refPath.empty()) {
    path = basePath.empty() ? "/" : std::string(basePath);
    // The base's query is kept unless the reference has a ? of its own: against /a?x=1, #t gives
    // /a?x=1#t and ?y=2 gives /a?y=2.
    if (refQuery == std::string_view::npos) queryText = baseQuery;
  } else if (refPath.front() == '/') {
    path = removeDotSegments(refPath);
  } else {
    // The last segment of the base path is replaced: /a/b with ../c merges to /a/../c and ends as
    // /c.
    const auto slash = basePath.rfind('/');
    const std::string merged =
        (slash == std::string_view::npos ? std::string("/") : std::string(basePath.substr(0, slash + 1))) +
        std::string(refPath);
    path = removeDotSegments(merged);
  }
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  return std::string(origin) + path + std::string(queryText) + std::string(fragmentText);
}

}  // namespace vorlane::services
