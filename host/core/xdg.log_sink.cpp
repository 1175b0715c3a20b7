// The log on Linux: under the XDG state folder, private to the user, appended with O_APPEND.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "log.hpp"
#include "log_sink.hpp"

namespace vorlane::log {
namespace {

// Owns the descriptor and closes it. The size is counted from the length at opening plus the bytes
// written here, without asking the system again.
class PosixSink final : public LogSink {
 public:
  PosixSink(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixSink() override { ::close(fd_); }
  PosixSink(const PosixSink&) = delete;
  PosixSink& operator=(const PosixSink&) = delete;

  bool append(std::string_view text) override {
    while (!text.empty()) {
      const auto written = ::write(fd_, text.data(), text.size());
      // A signal can interrupt a write before any byte is out; the same text is then tried again.
      // A short write just leaves the rest for the next round.
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      size_ += static_cast<std::uint64_t>(written);
      text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  }

  [[nodiscard]] std::uint64_t size() const override { return size_; }

 private:
  int fd_;
  std::uint64_t size_;
};

}  // namespace

std::filesystem::path defaultLogFile(std::string_view identifier) {
  std::filesystem::path base;
  // A relative or empty value is ignored, as the XDG convention asks for absolute paths, and the
  // home folder is used next.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local" / "state";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return base / identifier / "vorlane.log";
}

std::unique_ptr<LogSink> openLogSink(const std::filesystem::path& file) {
  const auto folder = file.parent_path();
  std::error_code error;
  if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
    // Parents get the default mode and only the log's own folder is made with 0700; a folder that
    // already exists keeps its mode. Failures here show up when the file cannot be opened.
    std::filesystem::create_directories(folder.parent_path(), error);
    ::mkdir(folder.c_str(), 0700);
  }
  // O_NOFOLLOW makes the call fail when the file itself is a symbolic link, and O_CLOEXEC keeps
  // the descriptor out of programs the host starts. The mode 0600 counts only when the file is
  // created.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  struct stat info {};
  // Only a regular file is accepted, since its length must mean something for size().
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixSink>(fd, static_cast<std::uint64_t>(info.st_size));
}

// Replaces an existing `older` in one step, and fails across file systems. An open sink stays with
// the renamed file.
bool rotateLogFile(const std::filesystem::path& file, const std::filesystem::path& older) {
  return std::rename(file.c_str(), older.c_str()) == 0;
}

}  // namespace vorlane::log
