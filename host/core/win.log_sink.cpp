// The log on Windows: %LOCALAPPDATA%\<identifier>\logs, appended with FILE_APPEND_DATA and shared
// for reading (a person may open it while the app runs) and for the rename of a rotation.
#include <windows.h>

#include "app_data.hpp"
#include "log.hpp"
#include "log_sink.hpp"

namespace vorlane::log {
namespace {

// Owns the handle and closes it. The size starts from the file's length at opening and grows with
// each write, so size() needs no system call but does not see what others write to the file.
class WinSink final : public LogSink {
 public:
  WinSink(HANDLE file, std::uint64_t size) : file_(file), size_(size) {}
  ~WinSink() override { CloseHandle(file_); }
  WinSink(const WinSink&) = delete;
  WinSink& operator=(const WinSink&) = delete;

  bool append(std::string_view text) override {
    while (!text.empty()) {
      // WriteFile takes a 32-bit length, so long texts go in pieces of at most 65536 bytes: 150000
      // bytes become 65536, 65536 and 18928.
      const DWORD chunk = text.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(text.size());
      DWORD written = 0;
      // A write of zero bytes counts as a failure, or the loop would not end. Pieces written
      // before it stay in the file and in size_.
      if (!WriteFile(file_, text.data(), chunk, &written, nullptr) || written == 0) return false;
      size_ += written;
      text.remove_prefix(written);
    }
    return true;
  }

  [[nodiscard]] std::uint64_t size() const override { return size_; }

 private:
  HANDLE file_;
  std::uint64_t size_;
};

}  // namespace

std::filesystem::path defaultLogFile(std::string_view identifier) {
  return appDataDir(identifier) / "logs" / "vorlane.log";
}

std::unique_ptr<LogSink> openLogSink(const std::filesystem::path& file) {
  std::error_code error;
  // The error is not looked at: if the folder is still missing, CreateFileW fails and the caller
  // gets null.
  if (!file.parent_path().empty()) std::filesystem::create_directories(file.parent_path(), error);
  HANDLE handle =
      CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size{};
  // Takes only a disk file, not a device or a pipe. No WinSink owns the handle yet, so it is
  // closed here.
  if (!GetFileSizeEx(handle, &size) || GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<WinSink>(handle, static_cast<std::uint64_t>(size.QuadPart));
}

// Replaces an existing `older`. A sink still open on `file` goes on writing to the renamed file,
// so a new log under the old name needs another openLogSink().
bool rotateLogFile(const std::filesystem::path& file, const std::filesystem::path& older) {
  return MoveFileExW(file.c_str(), older.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

}  // namespace vorlane::log
