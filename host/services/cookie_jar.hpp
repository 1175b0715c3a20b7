#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

#include "cookie_lines.hpp"
#include "curl_handles.hpp"

namespace vorlane::services {

// The one cookie jar of all forwarded exchanges: a curl share holding the
// cookies behind one lock, kept in a Netscape-format file, oldest cookie
// first, that is replaced atomically whenever its content changes.
class CookieJar {
 public:
  // Loads `file` line by line (creating its folder 0700 and the file 0600 when
  // missing, tightening both when looser, removing temporary files that a
  // killed rewrite left). Unreadable lines are dropped, never the whole jar.
  explicit CookieJar(std::filesystem::path file, CookieLimits limits = {});
  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;
  ~CookieJar() = default;

  // Attach to every easy handle that should use the jar.
  [[nodiscard]] CURLSH* share() const { return share_.get(); }

  // Caps the jar and writes it to its file when it differs from what was last
  // written. `easy` must be attached to share(). Safe from any thread.
  void persist(CURL* easy);

  [[nodiscard]] const std::filesystem::path& file() const { return file_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data data, void* self);
  void load();
  // Replaces what the share holds with `cookies`. Caller holds writeLock_.
  void replaceShared(const std::vector<CookieLine>& cookies);
  void remember(const std::vector<CookieLine>& cookies);

  std::filesystem::path file_;
  CookieLimits limits_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
  CurlSharePtr share_;
  std::mutex writeLock_;  // guards everything below
  CurlEasyPtr editor_;    // attached to share_, only for loading and evicting
  std::string written_;
  std::unordered_map<std::string, std::uint64_t> age_;  // key -> order of arrival
  std::uint64_t nextAge_ = 0;
  bool saveFailing_ = false;
};

// Whether every line of a Netscape cookie file's text is well formed, as the
// client writes it (a path starting with "/"). Exposed for tests.
[[nodiscard]] bool isValidCookieFile(const std::string& text);

}  // namespace vorlane::services
