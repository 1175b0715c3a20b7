#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cookie_lines.hpp"
#include "cookie_rules.hpp"

namespace vorlane::services {

// A cookie jar of our own for HTTP layers without one (WinHTTP): RFC 6265 matching
// (cookie_rules), kept in the jar's file format (cookie_lines) with the same caps, oldest cookie
// first, the file replaced whenever its content changes. Safe from any thread.
class CookieStore {
 public:
  // Reads `file` leniently (a file that cannot be read is an empty jar), creating it when missing.
  explicit CookieStore(std::filesystem::path file, CookieLimits limits = {});
  CookieStore(const CookieStore&) = delete;
  CookieStore& operator=(const CookieStore&) = delete;

  // The Cookie header's value for a request to `url`; empty when no cookie goes with it.
  [[nodiscard]] std::string headerFor(std::string_view url);
  // Takes the Set-Cookie values of a reply from `url`.
  void receive(std::string_view url, const std::vector<std::string>& setCookies);

 private:
  void write();  // caller holds mutex_

  std::filesystem::path file_;
  CookieLimits limits_;
  std::mutex mutex_;             // guards everything below
  std::vector<Cookie> cookies_;  // oldest first
  std::string written_;
  bool saveFailing_ = false;
};

// The jar file's platform side: its text (folder and empty file made when missing; nullopt
// when it cannot be read), and its replacement by a temporary file so that a reader or a crash
// sees the old jar or the new one.
[[nodiscard]] std::optional<std::string> readJarFile(const std::filesystem::path& file);
bool replaceJarFile(const std::filesystem::path& file, std::string_view text);

}  // namespace vorlane::services
