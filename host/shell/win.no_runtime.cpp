#include "win.no_runtime.hpp"

#include <chrono>
#include <memory>

#include "core/win.ui_thread.hpp"
#include "win.text.hpp"

namespace vorlane::shell {
namespace {

struct NoticeText {
  const wchar_t* caption;
  const wchar_t* body;
};

// The notice comes before any page, so its texts live here rather than in the page's catalogue.
NoticeText noticeText(NoticeLanguage language) {
  if (language == NoticeLanguage::korean) {
    return {L"Vorlane",
            L"Vorlane을 실행하려면 Microsoft Edge WebView2 런타임이 필요하지만 이 PC에 설치되어 있지 "
            L"않습니다.\n\n"
            L"공식 다운로드 페이지를 여시겠습니까? 설치한 뒤 Vorlane을 다시 시작하세요."};
  }
  return {L"Vorlane",
          L"Vorlane 需要 Microsoft Edge WebView2 运行时，但这台电脑尚未安装。\n\n"
          L"要打开官方下载页面吗？安装完成后请重新启动 Vorlane。"};
}

}  // namespace

NoticeLanguage noticeLanguageFor(LANGID userInterfaceLanguage) {
  return PRIMARYLANGID(userInterfaceLanguage) == LANG_KOREAN ? NoticeLanguage::korean
                                                             : NoticeLanguage::chinese;
}

void explainMissingRuntime(const CommandTable& commands) {
  const auto text = noticeText(noticeLanguageFor(GetUserDefaultUILanguage()));
  const int choice =
      MessageBoxW(nullptr, text.body, text.caption, MB_YESNO | MB_ICONWARNING | MB_SETFOREGROUND);
  const CommandHandler* open = commands.find("opener_open_url");
  if (choice != IDYES || open == nullptr) return;

  // The opener answers on this thread's message loop; wait for it so the page is asked for
  // before the process ends.
  auto answered = std::make_shared<bool>(false);
  (*open)(Json{{"url", std::string(kRuntimeDownloadPage)}}, [answered](Result<Json>) { *answered = true; });
  win::pumpMessagesUntil([answered] { return *answered; }, std::chrono::seconds(10));
}

}  // namespace vorlane::shell
