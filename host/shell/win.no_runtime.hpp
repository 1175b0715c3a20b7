#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/command.hpp"
#include "core/script_dialog.hpp"
#include "core/window_theme.hpp"
#include "wv2.runtime.hpp"

namespace vorlane::shell {

// The official page that offers the WebView2 runtime.
inline constexpr std::string_view kRuntimeDownloadPage =
    "https://developer.microsoft.com/microsoft-edge/webview2/";

enum class NoticeLanguage { chinese, korean };

// Korean for a Korean user interface, Chinese for every other.
[[nodiscard]] NoticeLanguage noticeLanguageFor(LANGID userInterfaceLanguage);

// The language the page last spoke to the host (its dialog texts), else the system's as above.
[[nodiscard]] NoticeLanguage hostLanguage(const std::optional<DialogLabels>& pageLabels);

// Tells the user the runtime is missing and, if they want, opens the download page through the
// table's link opener; returns once that has been answered.
void explainMissingRuntime(const CommandTable& commands);

// The host's own texts for when the page cannot run; they come before or instead of the page,
// so they live here rather than in its catalogue.
struct HostNotice {
  std::string title;
  std::string message;
  std::string acceptLabel;
  std::optional<std::string> cancelLabel;  // none: one button
};

// The start failed at `failure`: what and where, the log's path, and, when the runtime looks
// broken, the offer of its download page (accept) or closing (cancel).
[[nodiscard]] HostNotice startFailureNotice(NoticeLanguage language, const StartFailure& failure,
                                            const std::filesystem::path& logFile);

// The page keeps failing: the log's path; accept tries again, cancel quits.
[[nodiscard]] HostNotice keepsFailingNotice(NoticeLanguage language, const std::filesystem::path& logFile);

// Shows `notice` on `owner` (or on its own); true when its accept button was chosen.
bool showHostNotice(HWND owner, const HostNotice& notice, WindowTheme theme);

// Shows the start failure's notice and, if asked, opens the download page.
void explainStartFailure(HWND owner, const StartFailure& failure,
                         const std::optional<DialogLabels>& pageLabels, const std::filesystem::path& logFile,
                         const CommandTable& commands);

}  // namespace vorlane::shell
