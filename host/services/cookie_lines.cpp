/*
 * Reads, caps and writes Netscape cookie lines without touching files or curl. readCookieFile runs
 * each line through readCookieLine, keeps one cookie per key, drops expired ones and hands the
 * rest to capCookies; cookieFileText turns cookies back into text. Vectors run from oldest to
 * newest, and capCookies walks them backwards so that newer cookies claim room first.
 */
#include "cookie_lines.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <span>
#include <unordered_map>

namespace vorlane::services {
namespace {

constexpr std::string_view kHeader = "# Netscape HTTP Cookie File\n";
constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
// How a request spells its cookies: "Cookie: a=1; b=2".
constexpr std::string_view kCookieHeaderStart = "Cookie: ";
// Three bytes of framing per cookie: "=" between name and value and "; " after it. Counting it for
// the last cookie too errs on the large side.
constexpr std::string_view kCookiePairFrame = "=; ";

bool isFlag(std::string_view field) { return field == "TRUE" || field == "FALSE"; }

std::string lowerHost(std::string_view domain) {
  if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  std::string out(domain);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::optional<CookieLine> readCookieLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string_view prefix;
  if (line.starts_with(kHttpOnlyPrefix)) {
    prefix = kHttpOnlyPrefix;
    line.remove_prefix(kHttpOnlyPrefix.size());
  }
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
  std::array<std::string_view, 7> fields;
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    const auto tab = line.find('\t', start);
    // An eighth field means a stray tab, for instance inside the value, and the line is refused.
    if (count == fields.size()) return std::nullopt;
    fields[count++] =
        line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (count != 7 || fields[0].empty() || fields[0].front() == '#' || fields[5].empty()) return std::nullopt;
  if (!isFlag(fields[1]) || !isFlag(fields[3])) return std::nullopt;
  long long expires = 0;
  const auto* begin = fields[4].data();
  const auto* end = begin + fields[4].size();
  const auto parsed = std::from_chars(begin, end, expires);
  // The number must fill the whole field: "12x" is refused, as are an empty field and a negative
  // value.
  if (parsed.ec != std::errc() || parsed.ptr != end || expires < 0) return std::nullopt;

  const std::string_view path = fields[2].starts_with('/') ? fields[2] : std::string_view("/");
  CookieLine out;
  // One byte more for the "/" that replaces an empty path.
  out.text.reserve(line.size() + prefix.size() + 1);
  out.text.append(prefix).append(fields[0]);
  for (std::size_t i = 1; i < fields.size(); ++i) out.text.append("\t").append(i == 2 ? path : fields[i]);
  out.host = lowerHost(fields[0]);
  out.subdomains = fields[1] == "TRUE";
  out.pairBytes = fields[5].size() + fields[6].size();
  // The lower-case host without its dot goes in, so ".Example.com" and "example.com" with the same
  // path and name are one cookie.
  out.key.append(out.host).append("\t").append(path).append("\t").append(fields[5]);
  out.expires = expires;
  return out;
}

std::vector<CookieLine> capCookies(std::vector<CookieLine> oldestFirst, const CookieLimits& limits) {
  // Every host a cookie names, and for each domain the hosts at or under it.
  std::unordered_map<std::string_view, std::size_t> hostIndex;
  // The maps hold views of the cookies' host strings, so oldestFirst must stay untouched until the
  // last lookup; the moves come at the very end.
  for (const auto& cookie : oldestFirst) hostIndex.try_emplace(cookie.host, hostIndex.size());
  std::unordered_map<std::string_view, std::vector<std::size_t>> hostsUnder;
  for (const auto& [host, index] : hostIndex) {
    // Host "a.b.com" is listed under "a.b.com", "b.com" and "com", so a domain cookie finds the
    // known hosts it reaches in one lookup.
    for (std::string_view domain = host;;) {
      hostsUnder[domain].push_back(index);
      const auto dot = domain.find('.');
      if (dot == std::string_view::npos) break;
      domain.remove_prefix(dot + 1);
    }
  }
  struct Load {
    std::size_t count = 0;
    std::size_t bytes = kCookieHeaderStart.size();
  };
  std::vector<Load> loads(hostIndex.size());
  std::vector<bool> kept(oldestFirst.size(), false);
  std::size_t total = 0;
  for (std::size_t i = oldestFirst.size(); i-- > 0 && total < limits.total;) {
    const auto& cookie = oldestFirst[i];
    const std::size_t own = hostIndex.at(cookie.host);
    const std::span<const std::size_t> reached =
        cookie.subdomains ? std::span<const std::size_t>(hostsUnder.at(cookie.host)) : std::span(&own, 1);
    // Name "a" with value "1" costs 2 + 3 = 5 bytes of the request.
    const std::size_t bytes = cookie.pairBytes + kCookiePairFrame.size();
    // All reached hosts need room before one is charged; a domain cookie counts against each of
    // them.
    const bool fits = std::all_of(reached.begin(), reached.end(), [&](std::size_t host) {
      return loads[host].count < limits.perRequest && loads[host].bytes + bytes <= limits.requestBytes;
    });
    // The walk goes on, as an older but smaller cookie, or one for another host, may still fit.
    if (!fits) continue;
    for (const auto host : reached) {
      ++loads[host].count;
      loads[host].bytes += bytes;
    }
    ++total;
    kept[i] = true;
  }
  std::vector<CookieLine> out;
  out.reserve(total);
  for (std::size_t i = 0; i < oldestFirst.size(); ++i) {
    if (kept[i]) out.push_back(std::move(oldestFirst[i]));
  }
  return out;
}

std::vector<CookieLine> readCookieFile(std::string_view text, std::int64_t now, const CookieLimits& limits) {
  std::vector<CookieLine> cookies;
  std::unordered_map<std::string, std::size_t> place;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    auto cookie = readCookieLine(line);
    if (!cookie) continue;
    const auto [it, fresh] = place.try_emplace(cookie->key, cookies.size());
    if (fresh) {
      cookies.push_back(std::move(*cookie));
    } else {
      cookies[it->second] = std::move(*cookie);
    }
  }
  // Done after merging, so a later expired line also removes the earlier one with the same key.
  std::erase_if(cookies, [now](const CookieLine& c) { return c.expires != 0 && c.expires <= now; });
  return capCookies(std::move(cookies), limits);
}

std::string cookieFileText(const std::vector<CookieLine>& cookies) {
  std::size_t size = kHeader.size();
  for (const auto& cookie : cookies) size += cookie.text.size() + 1;
  std::string text;
  text.reserve(size);
  text.append(kHeader);
  for (const auto& cookie : cookies) text.append(cookie.text).append("\n");
  return text;
}

}  // namespace vorlane::services
