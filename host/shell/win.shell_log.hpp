#pragma once
// The Windows shell's log lines: start-up steps, the runtime found, failures with their step and
// error, the runtime's processes failing and what brought the page back. One seam, so that where
// the lines go is decided in one file (win.shell_log.cpp).
#include <chrono>
#include <filesystem>
#include <string_view>

namespace vorlane::shell::log {

void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);

// The log file a person can send, for texts that say where it is.
[[nodiscard]] std::filesystem::path file();

// Time since construction, for start-up steps.
class Stopwatch {
 public:
  Stopwatch() : begin_(std::chrono::steady_clock::now()) {}
  [[nodiscard]] long long ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin_)
        .count();
  }

 private:
  std::chrono::steady_clock::time_point begin_;
};

}  // namespace vorlane::shell::log
