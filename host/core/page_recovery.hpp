#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

namespace vorlane {

// How the host answers the page's process going away (a crash, a kill, a memory limit): load
// the page again, unless it went kDeathsBeforeGivingUp times within kDeathWindow; then the host
// stops and asks the person (pageFailureNotice) whether to try again or quit.
class PageRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Step { reload, askPerson };

  static constexpr std::size_t kDeathsBeforeGivingUp = 3;
  static constexpr Clock::duration kDeathWindow = std::chrono::minutes(1);

  [[nodiscard]] Step processGone(Clock::time_point at);
  // The person chose to try again: earlier deaths no longer count.
  void startAfresh() { deaths_.clear(); }
  // Deaths within the window before the last one, the last one included.
  [[nodiscard]] std::size_t recentDeaths() const { return deaths_.size(); }

 private:
  std::deque<Clock::time_point> deaths_;
};

// The language of the host's own texts: the page's (Korean or Chinese), read from a text of its
// catalogue that it gave the host, since the host has no catalogue of its own.
enum class HostLanguage { chinese, korean };

// Korean when `text` holds Hangul, Chinese otherwise (the page's default language).
[[nodiscard]] HostLanguage languageOfPageText(std::string_view text);

// The host's dialog when the page keeps failing: its texts in both languages live here.
struct PageFailureNotice {
  std::string title;
  std::string message;  // names the log file
  std::string retryLabel;
  std::string quitLabel;
};

[[nodiscard]] PageFailureNotice pageFailureNotice(HostLanguage language,
                                                  const std::filesystem::path& logFile);

}  // namespace vorlane
