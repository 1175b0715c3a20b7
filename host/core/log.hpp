#pragma once

// The host's log: one small text file per user, one line per event,
//
//   2026-12-18T06:13:12.345Z INFO start: context built in 12 ms
//
// (UTC, milliseconds, level, text). It is what a person sends when something went wrong, so it
// never holds what the page or the service hands us: no session text, token, cookie value, query
// string, request or reply body, phone number or clipboard text. Describe a request with
// describeRequest() and a library's failure text with safeText(); write nothing else that came
// from outside.
//
// Writing never blocks on the disk and never fails: lines go to a bounded queue that one writer
// thread empties; a full queue drops lines (the log says how many), and a folder that cannot be
// written loses the lines, not the app. The file is capped (kMaxFileBytes); the one before it is
// kept beside it with ".1" appended, any older one goes.
//
// Use, from any thread:
//
//   log::start(log::defaultLogFile(identity.identifier));   // once, early in main
//   log::info("start: context built in " + std::to_string(watch.ms()) + " ms");
//   log::warning("vault: load failed: " + log::safeText(error.message));
//   log::error("forwarding: " + log::describeRequest(method, url) + ": " + log::safeText(why));
//   log::stop();                                              // before the process ends
//
// The platform part (where the file lives, how it is opened, appended and rotated) is
// xdg.log_sink.cpp on Linux and win.log_sink.cpp on Windows.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vorlane::log {

enum class Level { info, warning, error };

inline constexpr std::uint64_t kMaxFileBytes = 1024 * 1024;
inline constexpr std::size_t kQueueLines = 1024;
// How long stop() waits for the disk before it leaves the rest.
inline constexpr std::chrono::milliseconds kStopWait{2000};

// This platform's log file for the app `identifier`:
//   Linux    $XDG_STATE_HOME/<identifier>/vorlane.log (XDG_STATE_HOME defaults to ~/.local/state)
//   Windows  %LOCALAPPDATA%\<identifier>\logs\vorlane.log
[[nodiscard]] std::filesystem::path defaultLogFile(std::string_view identifier);

// The file that holds the lines before the current file's, after a rotation.
[[nodiscard]] std::filesystem::path olderLogFile(const std::filesystem::path& file);

struct LogOptions {
  std::filesystem::path file;
  std::uint64_t maxFileBytes = kMaxFileBytes;
  std::size_t queueLines = kQueueLines;
};

// Starts the process's log (replacing one already started). Lines written before are lost.
void start(LogOptions options);
inline void start(std::filesystem::path file) { start(LogOptions{.file = std::move(file)}); }
// Writes what is queued, waiting at most kStopWait, and ends the writer. Lines after it are lost.
void stop();
// The process log's file, empty when none was started: for texts that tell a person where it is.
[[nodiscard]] std::filesystem::path file();

void write(Level level, std::string_view text);
inline void info(std::string_view text) { write(Level::info, text); }
inline void warning(std::string_view text) { write(Level::warning, text); }
inline void error(std::string_view text) { write(Level::error, text); }

// "GET 127.0.0.1:43117/v1/used_home/list": method, host (and port) and path only. The query,
// fragment and any user part go; runs of letters and digits long enough to be a phone number,
// a token or an account number are masked as "*".
[[nodiscard]] std::string describeRequest(std::string_view method, std::string_view url);

// A library's or the system's text made fit for one line: line breaks and other control
// characters become spaces, invalid UTF-8 becomes "?", and it is cut at 300 bytes.
[[nodiscard]] std::string safeText(std::string_view text);
// The same, with every occurrence of `hidden` (the address or path the failure was about, which a
// system's text may quote) shown as "…".
[[nodiscard]] std::string safeText(std::string_view text, std::string_view hidden);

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

// One line as the file holds it, with its line feed. Exposed for tests.
[[nodiscard]] std::string formatLine(std::chrono::system_clock::time_point at, Level level,
                                     std::string_view text);

// A log on its own file with its own writer thread; start() keeps one for the process. Tests use
// it directly.
class Writer {
 public:
  explicit Writer(LogOptions options);
  // Flushes (waiting at most kStopWait) and ends the thread.
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Queues the line stamped now; never waits for the disk.
  void write(Level level, std::string_view text);
  // Waits until every line queued so far was handed to the file, or `limit` passed.
  bool flush(std::chrono::milliseconds limit);
  // Lines lost so far: queue full, or the file could not be written.
  [[nodiscard]] std::uint64_t lost() const;
  [[nodiscard]] const std::filesystem::path& file() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vorlane::log
