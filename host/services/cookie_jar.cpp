/*
 * Shares one set of cookies between curl handles and mirrors it in a file. The constructor sets up
 * the curl share, then load fills it from the file through the private editor handle; later
 * persist reads the list back from a handle, caps it, pushes evictions into the share and rewrites
 * the file when the text differs. Order of arrival lives in age_, since the file lists cookies
 * oldest first and capping favours the newest. The curl callbacks lock the share itself, while
 * writeLock_ keeps load and persist from mixing their changes to the jar's records.
 */
#include "cookie_jar.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "../core/log.hpp"

namespace vorlane::services {
namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
constexpr std::string_view kTempInfix = ".tmp-";

struct FileDescriptor {
  explicit FileDescriptor(int value) : fd(value) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

// What the last failed call said, for the log.
std::string lastSystemError() {
  return log::safeText(std::error_code(errno, std::generic_category()).message());
}

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Only a real folder of ours is made private; a link is left alone.
bool ensurePrivateFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    if (!folder.parent_path().empty()) std::filesystem::create_directories(folder.parent_path(), error);
    // Another process may create the folder between the test and mkdir, so a failure counts only
    // if there is still no folder.
    if (::mkdir(folder.c_str(), 0700) != 0 && !std::filesystem::is_directory(folder, error)) return false;
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
      (info.st_mode & 077) != 0) {
    ::chmod(folder.c_str(), info.st_mode & 0700);
  }
  return true;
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
  // Process id and counter together keep names apart between processes and between calls;
  // removeStaleTempFiles reads the id back out of the name.
  static std::atomic<unsigned> counter{0};
  auto temp = file;
  temp += std::string(kTempInfix) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  const bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  // close and unlink can change errno, so the first cause is kept aside and put back for
  // lastSystemError.
  int why = errno;  // the log says why
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
    if (ok) why = errno;
    ::unlink(temp.c_str());
    errno = why;
    return false;
  }
  return true;
}

// A temp file whose writer is gone (killed mid-rewrite) is left over for good.
void removeStaleTempFiles(const std::filesystem::path& file) {
  const std::string prefix = file.filename().string() + std::string(kTempInfix);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    long pid = 0;
    const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    // A rest of "812-0" gives 812, as parsing stops at the dash. Signal 0 only tests for the
    // process, and EPERM means it exists under another user. This process's own id counts as
    // stale: load runs before this jar has written, so such a file is taken for the leftover of an
    // earlier process.
    const bool writerAlive = parsed.ec == std::errc() && pid > 0 && pid != ::getpid() &&
                             (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
    if (!writerAlive) std::filesystem::remove(entry.path(), error);
  }
}

// The file's content, read without following a link; the file is made private.
std::optional<std::string> readPrivateFile(const std::filesystem::path& file) {
  const FileDescriptor in(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.fd < 0) return std::nullopt;
  struct stat info {};
  // Checked on the open descriptor, so the file tested is the file read even if the path is
  // replaced meanwhile.
  if (::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if ((info.st_mode & 077) != 0) ::fchmod(in.fd, info.st_mode & 0600);
  std::string text;
  text.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[64 * 1024];
  for (;;) {
    const auto got = ::read(in.fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

// The views point into `text`, which must outlive them. A last line without a line break still
// counts.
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

}  // namespace

bool isValidCookieFile(const std::string& text) {
  if (text.find('\0') != std::string::npos) return false;
  for (const auto line : splitLines(text)) {
    if (line.empty()) continue;
    if (line.front() == '#' && !line.starts_with(kHttpOnlyPrefix)) continue;
    const auto cookie = readCookieLine(line);
    // Compares with the normalised form, so a line whose path lacks the leading "/" fails although
    // readCookieLine accepts it.
    if (!cookie || cookie->text != line) return false;
  }
  return true;
}

CookieJar::CookieJar(std::filesystem::path file, CookieLimits limits)
    : file_(std::move(file)), limits_(limits) {
  ensureCurlGlobalInit();
  share_.reset(curl_share_init());
  curl_share_setopt(share_.get(), CURLSHOPT_LOCKFUNC, &CookieJar::lock);
  curl_share_setopt(share_.get(), CURLSHOPT_UNLOCKFUNC, &CookieJar::unlock);
  // Curl calls back with this pointer, so the jar must stay at one address while handles use the
  // share.
  curl_share_setopt(share_.get(), CURLSHOPT_USERDATA, this);
  curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  editor_.reset(curl_easy_init());
  if (editor_) curl_easy_setopt(editor_.get(), CURLOPT_SHARE, share_.get());
  load();
}

void CookieJar::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  // One mutex per kind of shared data; the access mode is ignored, so readers exclude each other
  // as well.
  static_cast<CookieJar*>(self)->locks_[static_cast<std::size_t>(data)].lock();
}

void CookieJar::unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<CookieJar*>(self)->locks_[static_cast<std::size_t>(data)].unlock();
}

void CookieJar::replaceShared(const std::vector<CookieLine>& cookies) {
  if (!editor_) return;
  curl_easy_setopt(editor_.get(), CURLOPT_COOKIELIST, "ALL");
  for (const auto& cookie : cookies) curl_easy_setopt(editor_.get(), CURLOPT_COOKIELIST, cookie.text.c_str());
}

void CookieJar::remember(const std::vector<CookieLine>& cookies) {
  // Built afresh so that keys no longer in the jar are forgotten; a cookie that comes back later
  // counts as new.
  std::unordered_map<std::string, std::uint64_t> age;
  age.reserve(cookies.size());
  for (const auto& cookie : cookies) {
    const auto known = age_.find(cookie.key);
    age.emplace(cookie.key, known != age_.end() ? known->second : nextAge_++);
  }
  age_ = std::move(age);
}

void CookieJar::load() {
  if (!ensurePrivateFolder(file_.parent_path())) {
    log::warning("cookie jar: cannot make its folder; starting without cookies: " + lastSystemError());
    return;
  }
  removeStaleTempFiles(file_);
  const std::lock_guard guard(writeLock_);
  std::error_code error;
  // symlink_status does not follow links, so a dangling link counts as present and no file is
  // created through it.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file_, error))) {
    const FileDescriptor created(::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (created.fd < 0) log::warning("cookie jar: cannot create its file: " + lastSystemError());
    // written_ is still empty here, and file text has at least its header, so the next persist
    // that gets a cookie list writes the file.
    return;
  }
  const auto text = readPrivateFile(file_);
  if (!text) {
    log::warning("cookie jar: cannot read its file; starting without cookies: " + lastSystemError());
    return;
  }
  const auto cookies = readCookieFile(*text, now(), limits_);
  replaceShared(cookies);
  // Ages follow file order, which carries the order of arrival over a restart.
  remember(cookies);
  written_ = cookieFileText(cookies);
  // Dropped, normalised or evicted lines: the file says what the jar holds.
  if (written_ != *text && !replaceFile(file_, written_)) {
    log::warning("cookie jar: cannot rewrite its file; the old one stays: " + lastSystemError());
  }
}

void CookieJar::persist(CURL* easy) {
  curl_slist* raw = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &raw) != CURLE_OK) return;
  const CurlSlistPtr list(raw);
  const auto at = now();
  const std::lock_guard guard(writeLock_);
  std::vector<std::pair<std::uint64_t, CookieLine>> aged;
  for (const curl_slist* item = list.get(); item != nullptr; item = item->next) {
    auto cookie = readCookieLine(item->data);
    if (!cookie || (cookie->expires != 0 && cookie->expires <= at)) continue;
    const auto known = age_.find(cookie->key);
    const std::uint64_t age = known != age_.end() ? known->second : nextAge_++;
    aged.emplace_back(age, std::move(*cookie));
  }
  // Restores order of arrival, which curl's list need not follow; capCookies and the file both
  // need oldest first.
  std::stable_sort(aged.begin(), aged.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<CookieLine> cookies;
  cookies.reserve(aged.size());
  for (auto& [age, cookie] : aged) {
    // Stored now so that remember finds the ages just given out and does not assign new ones.
    age_[cookie.key] = age;
    cookies.push_back(std::move(cookie));
  }
  const std::size_t before = cookies.size();
  cookies = capCookies(std::move(cookies), limits_);
  // Capping only removes, so an equal count means nothing was evicted and the share is left as it
  // is.
  if (cookies.size() != before) replaceShared(cookies);
  remember(cookies);

  std::string text = cookieFileText(cookies);
  if (text == written_) return;
  const bool saved = ensurePrivateFolder(file_.parent_path()) && replaceFile(file_, text);
  // Once per change of state: a failing disk would otherwise fill the log at every reply.
  if (!saved && !saveFailing_) {
    log::warning("cookie jar: cannot save; the last good file stays: " + lastSystemError());
  } else if (saved && saveFailing_) {
    log::info("cookie jar: saved again");
  }
  saveFailing_ = !saved;
  // Updated only after success, so a failed save is tried again at the next call even if no cookie
  // changed.
  if (saved) written_ = std::move(text);
}

}  // namespace vorlane::services
