/*
 * Keeps a list of cookies in memory in step with a jar file. The constructor fills the list from
 * the file, headerFor answers requests from it, and receive applies a reply's Set-Cookie values
 * before write prunes, caps and saves the result. URLs are parsed before the mutex is taken; the
 * list and the save state are touched only under it.
 */
#include "cookie_store.hpp"

#include <algorithm>
#include <ctime>

#include "../core/log.hpp"

namespace vorlane::services {
namespace {

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

bool sameCookie(const Cookie& a, const Cookie& b) {
  return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

}  // namespace

CookieStore::CookieStore(std::filesystem::path file, CookieLimits limits)
    : file_(std::move(file)), limits_(limits) {
  const std::lock_guard guard(mutex_);
  const auto text = readJarFile(file_);
  if (!text) {
    log::warning("cookie jar: cannot read its file; starting without cookies");
    // Leaving before write() means an unreadable file is not replaced at start-up.
    return;
  }
  for (const auto& line : readCookieFile(*text, now(), limits_)) {
    if (auto cookie = cookieOfLine(line)) cookies_.push_back(std::move(*cookie));
  }
  // Holding the raw text lets write() skip the disk when the cleaned-up jar comes out identical.
  written_ = *text;
  // Dropped, expired or evicted lines: the file says what the jar holds.
  write();
}

std::string CookieStore::headerFor(std::string_view url) {
  const auto target = cookieTargetOf(url);
  if (!target) return {};
  const std::lock_guard guard(mutex_);
  return cookieHeader(cookies_, *target, now());
}

void CookieStore::receive(std::string_view url, const std::vector<std::string>& setCookies) {
  const auto target = cookieTargetOf(url);
  if (!target || setCookies.empty()) return;
  const auto at = now();
  const std::lock_guard guard(mutex_);
  for (const auto& header : setCookies) {
    auto cookie = parseSetCookie(header, *target, at);
    if (!cookie) continue;
    const auto known = std::find_if(cookies_.begin(), cookies_.end(),
                                    [&](const Cookie& held) { return sameCookie(held, *cookie); });
    // A cookie whose time equals `at` is already expired: with `at` 1000, 1000 deletes and 1001
    // stays. An expired cookie with no namesake falls through every branch below.
    const bool expired = cookie->expires != 0 && cookie->expires <= at;
    if (known != cookies_.end() && expired) {
      cookies_.erase(known);
    } else if (known != cookies_.end()) {
      *known = std::move(*cookie);  // a new value keeps the old one's place
    } else if (!expired) {
      cookies_.push_back(std::move(*cookie));
    }
  }
  write();
}

void CookieStore::write() {
  const auto at = now();
  std::erase_if(cookies_, [at](const Cookie& c) { return c.expires != 0 && c.expires <= at; });
  std::vector<CookieLine> lines;
  lines.reserve(cookies_.size());
  for (const auto& cookie : cookies_) {
    if (auto line = cookieLineOf(cookie)) lines.push_back(std::move(*line));
  }
  lines = capCookies(std::move(lines), limits_);
  // Fewer lines than cookies means some had no line form or fell to the caps, so memory is rebuilt
  // from what the file will hold.
  if (lines.size() != cookies_.size()) {
    cookies_.clear();
    for (const auto& line : lines) {
      if (auto cookie = cookieOfLine(line)) cookies_.push_back(std::move(*cookie));
    }
  }
  std::string text = cookieFileText(lines);
  if (text == written_) return;
  const bool saved = replaceJarFile(file_, text);
  // Once per change of state: a failing disk would otherwise fill the log at every reply.
  if (!saved && !saveFailing_) log::warning("cookie jar: cannot save; the last good file stays");
  if (saved && saveFailing_) log::info("cookie jar: saved again");
  saveFailing_ = !saved;
  // After a failed save written_ keeps the old text, so the next write() tries again even if no
  // cookie changed.
  if (saved) written_ = std::move(text);
}

}  // namespace vorlane::services
