#pragma once

#include <array>
#include <filesystem>
#include <mutex>
#include <string>

#include "curl_handles.hpp"

namespace vorlane::services {

// The one cookie jar of all forwarded exchanges: a curl share holding the
// cookies behind one lock, kept in a Netscape-format file that is replaced
// atomically whenever its content changes.
class CookieJar {
 public:
  // Loads `file` (creating its folder 0700 and the file 0600 when missing).
  // A file that cannot be read or parsed gives an empty jar.
  explicit CookieJar(std::filesystem::path file);
  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;
  ~CookieJar() = default;

  // Attach to every easy handle that should use the jar.
  [[nodiscard]] CURLSH* share() const { return share_.get(); }

  // Writes the jar to its file when it differs from what was last written.
  // `easy` must be attached to share(). Safe from any thread.
  void persist(CURL* easy);

  [[nodiscard]] const std::filesystem::path& file() const { return file_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data data, void* self);
  void load();

  std::filesystem::path file_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
  CurlSharePtr share_;
  std::mutex writeLock_;
  std::string written_;
};

// The Netscape cookie file's text when every line is well formed; empty
// optional-like result (false) otherwise. Exposed for tests.
[[nodiscard]] bool isValidCookieFile(const std::string& text);

}  // namespace vorlane::services
