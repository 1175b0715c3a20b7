#include "cookie_jar.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace vorlane::services {
namespace {

constexpr std::string_view kHeader = "# Netscape HTTP Cookie File\n";
constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool isFlag(std::string_view field) { return field == "TRUE" || field == "FALSE"; }

bool isCookieLine(std::string_view line) {
  if (line.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) line.remove_prefix(kHttpOnlyPrefix.size());
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const auto tab = line.find('\t', start);
    fields.push_back(
        line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (fields.size() != 7 || fields[0].empty() || fields[5].empty()) return false;
  if (!isFlag(fields[1]) || !isFlag(fields[3]) || fields[2].empty() || fields[2].front() != '/') return false;
  long long expires = 0;
  const auto* begin = fields[4].data();
  const auto* end = begin + fields[4].size();
  const auto parsed = std::from_chars(begin, end, expires);
  return parsed.ec == std::errc() && parsed.ptr == end && expires >= 0;
}

bool ensurePrivateFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return true;
  if (!folder.parent_path().empty()) std::filesystem::create_directories(folder.parent_path(), error);
  return ::mkdir(folder.c_str(), 0700) == 0 || std::filesystem::is_directory(folder, error);
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const auto written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Temp file beside the target, then rename: a reader or a crash sees the
// old jar or the new one, never half of one.
bool replaceFile(const std::filesystem::path& file, std::string_view text) {
  static std::atomic<unsigned> counter{0};
  auto temp = file;
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool isValidCookieFile(const std::string& text) {
  if (text.find('\0') != std::string::npos) return false;
  for (const auto line : splitLines(text)) {
    if (line.empty()) continue;
    if (line.front() == '#' && line.substr(0, kHttpOnlyPrefix.size()) != kHttpOnlyPrefix) continue;
    if (!isCookieLine(line)) return false;
  }
  return true;
}

CookieJar::CookieJar(std::filesystem::path file) : file_(std::move(file)) {
  ensureCurlGlobalInit();
  share_.reset(curl_share_init());
  curl_share_setopt(share_.get(), CURLSHOPT_LOCKFUNC, &CookieJar::lock);
  curl_share_setopt(share_.get(), CURLSHOPT_UNLOCKFUNC, &CookieJar::unlock);
  curl_share_setopt(share_.get(), CURLSHOPT_USERDATA, this);
  curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  load();
}

void CookieJar::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<CookieJar*>(self)->locks_[static_cast<std::size_t>(data)].lock();
}

void CookieJar::unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<CookieJar*>(self)->locks_[static_cast<std::size_t>(data)].unlock();
}

void CookieJar::load() {
  if (!ensurePrivateFolder(file_.parent_path())) return;
  std::error_code error;
  if (!std::filesystem::exists(file_, error)) {
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    return;
  }
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  std::ostringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  if (in.bad() || !isValidCookieFile(text)) return;

  const CurlEasyPtr loader(curl_easy_init());
  if (!loader) return;
  curl_easy_setopt(loader.get(), CURLOPT_SHARE, share_.get());
  for (const auto line : splitLines(text)) {
    if (line.empty() || (line.front() == '#' && line.substr(0, kHttpOnlyPrefix.size()) != kHttpOnlyPrefix)) {
      continue;
    }
    const std::string owned(line);
    curl_easy_setopt(loader.get(), CURLOPT_COOKIELIST, owned.c_str());
  }
  const std::lock_guard guard(writeLock_);
  written_ = text;
}

void CookieJar::persist(CURL* easy) {
  curl_slist* raw = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &raw) != CURLE_OK) return;
  const CurlSlistPtr cookies(raw);
  std::string text(kHeader);
  for (const curl_slist* item = cookies.get(); item != nullptr; item = item->next) {
    text += item->data;
    text += '\n';
  }
  const std::lock_guard guard(writeLock_);
  if (text == written_) return;
  if (!ensurePrivateFolder(file_.parent_path())) return;
  if (replaceFile(file_, text)) written_ = std::move(text);
}

}  // namespace vorlane::services
