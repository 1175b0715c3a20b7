/*
 * Applies browser-style cookie rules to plain values, with no stored state. cookieTargetOf reduces
 * a URL to its security, host and path; parseSetCookie checks a Set-Cookie header against that
 * target and yields a Cookie; cookieHeader picks the cookies that cookieMatches accepts and joins
 * them for a request. cookieLineOf and cookieOfLine convert between Cookie and the jar's line
 * form. Times are seconds since 1970, and an expiry of 0 stands for a session cookie, so a cookie
 * that is to expire at once gets 1 instead.
 */
#include "cookie_rules.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>

namespace vorlane::services {
namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
// What a browser keeps of one cookie at most.
constexpr std::size_t kMaxNameAndValue = 4096;
// 9999-12-31T23:59:59Z, the latest expiry kept.
constexpr std::int64_t kFarFuture = 253402300799;

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && lower(a) == lower(b);
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Tabs and line breaks would break the file's lines; other controls are no cookie text either.
bool fitsTheFile(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

bool isIpAddress(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return true;
  return !host.empty() &&
         std::all_of(host.begin(), host.end(), [](unsigned char c) { return std::isdigit(c) || c == '.'; });
}

bool domainMatches(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  // Domain "example.com" covers "a.example.com" but not "badexample.com", since the byte before
  // the match must be a dot. An IP address has no subdomains, so it matches only itself.
  return !isIpAddress(host) && host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

bool pathMatches(std::string_view requestPath, std::string_view cookiePath) {
  if (requestPath == cookiePath) return true;
  if (!requestPath.starts_with(cookiePath)) return false;
  // Here requestPath is longer than cookiePath, so the index is in range; cookiePath must not be
  // empty. "/docs" covers "/docs/a" but not "/docsearch".
  return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

// The folder of the request path, without its final slash: "/docs/page" gives "/docs", and "/page"
// gives "/".
std::string defaultPath(std::string_view requestPath) {
  if (requestPath.empty() || requestPath.front() != '/') return "/";
  const auto last = requestPath.rfind('/');
  if (last == 0) return "/";
  return std::string(requestPath.substr(0, last));
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
  std::int64_t value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec == std::errc::result_out_of_range) {
    return text.starts_with('-') ? std::numeric_limits<std::int64_t>::min()
                                 : std::numeric_limits<std::int64_t>::max();
  }
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years start in March here, so the leap day comes last and January and February belong to the
  // year before. For 1970-01-01 the year is 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra
  // 135080; 584388 + 135080 - 719468 gives 0.
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted to round down and yearOfEra
  // stays within 0 to 399.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

bool isDelimiter(unsigned char c) {
  // The colon (0x3a) is not in these ranges, so a time such as "10:18:14" stays one token.
  return c == 0x09 || (c >= 0x20 && c <= 0x2f) || (c >= 0x3b && c <= 0x40) || (c >= 0x5b && c <= 0x60) ||
         (c >= 0x7b && c <= 0x7e);
}

// Leading digits (1 to `most`) of a token; nullopt when it does not start so.
std::optional<int> leadingNumber(std::string_view token, std::size_t least, std::size_t most) {
  std::size_t digits = 0;
  while (digits < token.size() && std::isdigit(static_cast<unsigned char>(token[digits]))) ++digits;
  // A longer run of digits is refused, not cut short: "2021" cannot be taken for a day when `most`
  // is 2.
  if (digits < least || digits > most) return std::nullopt;
  int value = 0;
  std::from_chars(token.data(), token.data() + digits, value);
  return value;
}

std::optional<std::array<int, 3>> parseTime(std::string_view token) {
  std::array<int, 3> parts{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto number = leadingNumber(token, 1, 2);
    if (!number) return std::nullopt;
    parts[i] = *number;
    const auto digits = token.find_first_not_of("0123456789");
    token.remove_prefix(digits == std::string_view::npos ? token.size() : digits);
    if (i < 2) {
      if (!token.starts_with(':')) return std::nullopt;
      token.remove_prefix(1);
    }
  }
  return parts;
}

}  // namespace

// Takes tokens in whatever order they come, each filling the first part still open that it fits.
// In "Wed, 09 Jun 2021 10:18:14 GMT", "Wed" fits none, 09 becomes the day, Jun month 6, 2021 the
// year and 10:18:14 the time, which gives 1623233894.
std::optional<std::int64_t> parseCookieDate(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                               "jul", "aug", "sep", "oct", "nov", "dec"};
  std::optional<std::array<int, 3>> time;
  std::optional<int> day;
  std::optional<int> month;
  std::optional<int> year;
  while (!text.empty()) {
    while (!text.empty() && isDelimiter(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    std::size_t end = 0;
    while (end < text.size() && !isDelimiter(static_cast<unsigned char>(text[end]))) ++end;
    const auto token = text.substr(0, end);
    text.remove_prefix(end);
    if (token.empty()) continue;
    // Time is tried before day because "10:18:14" also starts with a valid two-digit number.
    if (!time && (time = parseTime(token))) continue;
    if (!day) {
      if ((day = leadingNumber(token, 1, 2))) continue;
    }
    if (!month && token.size() >= 3) {
      const auto name = lower(token.substr(0, 3));
      const auto it = std::find(kMonths.begin(), kMonths.end(), name);
      if (it != kMonths.end()) {
        month = static_cast<int>(it - kMonths.begin()) + 1;
        continue;
      }
    }
    // Day is tried earlier, so a two-digit year is recognised only once a day has been found.
    if (!year) year = leadingNumber(token, 2, 4);
  }
  if (!time || !day || !month || !year) return std::nullopt;
  int fullYear = *year;
  if (fullYear >= 70 && fullYear <= 99) fullYear += 1900;
  if (fullYear >= 0 && fullYear <= 69) fullYear += 2000;
  const auto [hour, minute, second] = *time;
  if (*day < 1 || *day > 31 || fullYear < 1601 || hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  return daysFromCivil(fullYear, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) * 86400 +
         hour * 3600 + minute * 60 + second;
}

std::optional<CookieTarget> cookieTargetOf(std::string_view url) {
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  CookieTarget target;
  const auto scheme = lower(url.substr(0, schemeEnd));
  if (scheme != "https" && scheme != "http") return std::nullopt;
  target.secure = scheme == "https";
  auto rest = url.substr(schemeEnd + 3);
  // Port, user information, query and fragment play no part in matching: an authority of
  // "user@Host:8443" is reduced to "host".
  const auto authorityEnd = rest.find_first_of("/?#");
  auto authority = rest.substr(0, authorityEnd);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  // A bracketed IPv6 address holds colons itself, so it is cut at the bracket, not at the first
  // colon.
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    target.host = lower(authority.substr(1, close - 1));
  } else {
    target.host = lower(authority.substr(0, authority.find(':')));
  }
  if (target.host.empty()) return std::nullopt;
  auto path = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  path = path.substr(0, path.find_first_of("?#"));
  target.path = path.empty() ? "/" : std::string(path);
  return target;
}

std::optional<Cookie> parseSetCookie(std::string_view header, const CookieTarget& target, std::int64_t now) {
  const auto firstSemicolon = header.find(';');
  const auto pair = header.substr(0, firstSemicolon);
  const auto equals = pair.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  Cookie cookie;
  cookie.name = std::string(trim(pair.substr(0, equals)));
  cookie.value = std::string(trim(pair.substr(equals + 1)));
  if (cookie.name.empty() || cookie.name.front() == '#' || !fitsTheFile(cookie.name) ||
      !fitsTheFile(cookie.value) || cookie.name.size() + cookie.value.size() > kMaxNameAndValue) {
    return std::nullopt;
  }

  std::optional<std::int64_t> maxAge;
  std::optional<std::int64_t> expires;
  std::string domain;
  std::string path;
  auto attributes =
      firstSemicolon == std::string_view::npos ? std::string_view() : header.substr(firstSemicolon + 1);
  // A later usable value overrides an earlier one of the same name, and unknown attributes are
  // skipped. An unreadable date or Max-Age leaves the earlier value in place.
  while (!attributes.empty()) {
    const auto end = attributes.find(';');
    const auto attribute = attributes.substr(0, end);
    attributes.remove_prefix(end == std::string_view::npos ? attributes.size() : end + 1);
    const auto split = attribute.find('=');
    const auto name = trim(attribute.substr(0, split));
    const auto value =
        split == std::string_view::npos ? std::string_view() : trim(attribute.substr(split + 1));
    if (equalsIgnoreCase(name, "expires")) {
      if (auto date = parseCookieDate(value)) expires = *date;
    } else if (equalsIgnoreCase(name, "max-age")) {
      const bool wellFormed = !value.empty() && (std::isdigit(static_cast<unsigned char>(value.front())) ||
                                                 (value.front() == '-' && value.size() > 1));
      if (const auto seconds = wellFormed ? parseInteger(value) : std::nullopt) maxAge = *seconds;
    } else if (equalsIgnoreCase(name, "domain")) {
      auto given = value;
      if (given.starts_with('.')) given.remove_prefix(1);
      if (!given.empty()) domain = lower(given);
    } else if (equalsIgnoreCase(name, "path")) {
      // Empty here leads to the default path further down, also when an earlier Path was usable.
      path = value.starts_with('/') ? std::string(value) : std::string();
    } else if (equalsIgnoreCase(name, "secure")) {
      cookie.secure = true;
    } else if (equalsIgnoreCase(name, "httponly")) {
      cookie.httpOnly = true;
    }
  }

  // Zero or less, or a date gone by: expired at once, which removes the cookie of that name.
  if (maxAge) {
    // Max-Age wins over Expires. Comparing with kFarFuture - now keeps the sum from overflowing;
    // with now at 1000, a Max-Age of 60 gives 1060 and 0 gives 1.
    cookie.expires = *maxAge <= 0 ? 1 : (*maxAge > kFarFuture - now ? kFarFuture : now + *maxAge);
  } else if (expires) {
    // The lower bound is 1 because 0 would turn an old date into a session cookie.
    cookie.expires = std::clamp<std::int64_t>(*expires, 1, kFarFuture);
  }

  if (domain.empty() || domain == target.host) {
    cookie.domain = target.host;
    // Naming the exact host in Domain still makes a domain cookie, which also goes to subdomains.
    cookie.hostOnly = domain.empty();
  } else {
    // The domain must cover the host that sent the header, so one for a sibling or a child is
    // refused.
    if (!domainMatches(target.host, domain) || !fitsTheFile(domain)) return std::nullopt;
    cookie.domain = domain;
    cookie.hostOnly = false;
  }
  if (cookie.secure && !target.secure) return std::nullopt;
  cookie.path = path.empty() ? defaultPath(target.path) : path;
  if (!fitsTheFile(cookie.path)) return std::nullopt;
  return cookie;
}

bool cookieMatches(const Cookie& cookie, const CookieTarget& target, std::int64_t now) {
  if (cookie.expires != 0 && cookie.expires <= now) return false;
  if (cookie.secure && !target.secure) return false;
  if (cookie.hostOnly ? target.host != cookie.domain : !domainMatches(target.host, cookie.domain))
    return false;
  return pathMatches(target.path, cookie.path);
}

std::string cookieHeader(const std::vector<Cookie>& oldestFirst, const CookieTarget& target,
                         std::int64_t now) {
  std::vector<const Cookie*> sent;
  for (const auto& cookie : oldestFirst) {
    if (cookieMatches(cookie, target, now)) sent.push_back(&cookie);
  }
  // Longer paths go first, and the stable sort leaves the older cookie first among equal lengths:
  // "/docs" comes before "/".
  std::stable_sort(sent.begin(), sent.end(),
                   [](const Cookie* a, const Cookie* b) { return a->path.size() > b->path.size(); });
  std::string header;
  for (const auto* cookie : sent) {
    if (!header.empty()) header += "; ";
    header.append(cookie->name).append("=").append(cookie->value);
  }
  return header;
}

std::optional<CookieLine> cookieLineOf(const Cookie& cookie) {
  std::string text;
  if (cookie.httpOnly) text += kHttpOnlyPrefix;
  // The leading dot and the TRUE flag both mark a domain cookie; a host-only one gets neither.
  text.append(cookie.hostOnly ? "" : ".").append(cookie.domain);
  text.append(cookie.hostOnly ? "\tFALSE\t" : "\tTRUE\t").append(cookie.path);
  text.append(cookie.secure ? "\tTRUE\t" : "\tFALSE\t").append(std::to_string(cookie.expires));
  text.append("\t").append(cookie.name).append("\t").append(cookie.value);
  // Reading the text back fills key, host and pairBytes and refuses fields that do not form a
  // valid line.
  return readCookieLine(text);
}

std::optional<Cookie> cookieOfLine(const CookieLine& line) {
  std::string_view text = line.text;
  Cookie cookie;
  if (text.starts_with(kHttpOnlyPrefix)) {
    cookie.httpOnly = true;
    text.remove_prefix(kHttpOnlyPrefix.size());
  }
  std::array<std::string_view, 7> fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto tab = text.find('\t');
    // The first six fields must end at a tab and the seventh must not contain one, so there are
    // exactly seven.
    if ((tab == std::string_view::npos) != (i == fields.size() - 1)) return std::nullopt;
    fields[i] = text.substr(0, tab);
    text.remove_prefix(tab == std::string_view::npos ? text.size() : tab + 1);
  }
  cookie.domain = line.host;
  // Either the TRUE flag or a leading dot is enough to make it a domain cookie.
  cookie.hostOnly = fields[1] != "TRUE" && !fields[0].starts_with('.');
  cookie.path = std::string(fields[2]);
  cookie.secure = fields[3] == "TRUE";
  cookie.expires = line.expires;
  cookie.name = std::string(fields[5]);
  cookie.value = std::string(fields[6]);
  return cookie;
}

}  // namespace vorlane::services
