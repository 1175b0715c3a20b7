#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace vorlane::log {

// The log's file as the platform opens it (xdg.log_sink.cpp, win.log_sink.cpp): appended to,
// private to the user, readable by others while we write it. Used by the writer thread only.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // Appends all of `text`; false when the system refused (disk full, file gone read-only).
  virtual bool append(std::string_view text) = 0;
  // Bytes in the file now.
  [[nodiscard]] virtual std::uint64_t size() const = 0;
};

// Opens `file` for appending, making it and its folder when missing; null when that fails.
[[nodiscard]] std::unique_ptr<LogSink> openLogSink(const std::filesystem::path& file);

// Moves `file` to `older`, replacing what was there. No sink may hold `file` open.
bool rotateLogFile(const std::filesystem::path& file, const std::filesystem::path& older);

}  // namespace vorlane::log
