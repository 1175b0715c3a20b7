/*
 * Compares two URLs by origin for the forwarding scope. Both go through the same parser, which
 * lowers scheme and host, fills in the port and gives nothing for a form it does not accept.
 * urlInScope() then needs https on both sides and equal host and port, so a URL that cannot be
 * parsed is out of scope.
 */
#include "scope.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace vorlane {
namespace {

struct Authority {
  std::string scheme;
  std::string host;
  int port = 443;
};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Five digits at most keep std::stoi within an int; "99999" passes here and fails the range check
// in parseAuthority().
bool validPort(std::string_view port) {
  return !port.empty() && port.size() <= 5 &&
         std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Splits "scheme://authority..." into its origin parts; nullopt for anything we do not
// forward (no authority, userinfo, empty host, odd port).
std::optional<Authority> parseAuthority(std::string_view url) {
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return std::nullopt;
  Authority out;
  out.scheme = lower(url.substr(0, schemeEnd));
  const auto rest = url.substr(schemeEnd + 3);
  // Without a path, query or fragment the end is npos and substr() takes the whole rest.
  const auto authorityEnd = rest.find_first_of("/?#");
  const auto authority = rest.substr(0, authorityEnd);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  // Backslashes and controls are read as separators by some parsers; refuse them outright.
  if (std::any_of(authority.begin(), authority.end(),
                  [](unsigned char c) { return c == '\\' || c <= 0x20 || c == 0x7f || c == '%'; })) {
    return std::nullopt;
  }

  std::string_view host = authority;
  std::string_view port;
  // An IPv6 address has colons of its own, so the port is looked for only after the bracket:
  // "[::1]:8443" gives host "[::1]" and port "8443".
  if (authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    const auto tail = authority.substr(close + 1);
    if (!tail.empty()) {
      if (tail.front() != ':') return std::nullopt;
      port = tail.substr(1);
    }
  } else {
    const auto colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
  }
  if (host.empty()) return std::nullopt;
  if (!port.empty() && !validPort(port)) return std::nullopt;
  out.host = lower(host);
  // A trailing dot names the same host for DNS but not for us.
  if (out.host.back() == '.') return std::nullopt;
  // "host:" leaves `port` empty and would otherwise pass as port 443.
  if (authority.back() == ':') return std::nullopt;
  const int number = port.empty() ? 443 : std::stoi(std::string(port));
  if (number < 1 || number > 65535) return std::nullopt;
  out.port = number;
  return out;
}

}  // namespace

bool urlInScope(std::string_view origin, std::string_view url) {
  const auto allowed = parseAuthority(origin);
  const auto asked = parseAuthority(url);
  if (!allowed || !asked) return false;
  if (allowed->scheme != "https" || asked->scheme != "https") return false;
  return allowed->host == asked->host && allowed->port == asked->port;
}

}  // namespace vorlane
