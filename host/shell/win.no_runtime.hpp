#pragma once

#include <windows.h>

#include <string_view>

#include "core/command.hpp"

namespace vorlane::shell {

// The official page that offers the WebView2 runtime.
inline constexpr std::string_view kRuntimeDownloadPage =
    "https://developer.microsoft.com/microsoft-edge/webview2/";

enum class NoticeLanguage { chinese, korean };

// Korean for a Korean user interface, Chinese for every other.
[[nodiscard]] NoticeLanguage noticeLanguageFor(LANGID userInterfaceLanguage);

// Tells the user the runtime is missing and, if they want, opens the download page through the
// table's link opener; returns once that has been answered.
void explainMissingRuntime(const CommandTable& commands);

}  // namespace vorlane::shell
