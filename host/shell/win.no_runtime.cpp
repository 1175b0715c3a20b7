/*
 * Tells the user in Korean or Chinese why the page cannot run, and can open the runtime's download
 * page. A missing runtime is reported by a plain message box; a failed start is composed as a
 * HostNotice and shown through the script dialog. Both paths end in the same command-table call
 * when the user accepts the offer. The notice for a page that keeps failing is only composed here,
 * and showing it and acting on the answer are left to the caller. No state is kept between calls.
 */
#include "win.no_runtime.hpp"

#include <chrono>
#include <memory>

#include "core/win.ui_thread.hpp"
#include "win.script_dialog.hpp"
#include "win.text.hpp"

namespace vorlane::shell {
namespace {

constexpr char kTitle[] = "Vorlane";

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

// Narrow strings, because they are joined into the notice's message, which the dialog widens
// later; the message box texts above go straight to MessageBoxW and so are wide.
std::string_view stepText(NoticeLanguage language, StartStep step) {
  const bool korean = language == NoticeLanguage::korean;
  switch (step) {
    case StartStep::runtimeLibrary:
      return korean ? "WebView2 런타임 불러오기" : "加载 WebView2 运行时";
    case StartStep::environmentCall:
      return korean ? "WebView2 환경 만들기" : "创建 WebView2 环境";
    case StartStep::environment:
      return korean ? "WebView2 환경 시작" : "启动 WebView2 环境";
    case StartStep::controller:
      return korean ? "웹 보기 만들기" : "创建网页视图";
    case StartStep::hostScripts:
      return korean ? "페이지 스크립트 준비" : "准备页面脚本";
    // Leaves the switch for the shared return below, which also gives a value outside the
    // enumerators a text.
    case StartStep::navigation:
      break;
  }
  return korean ? "첫 페이지 열기" : "打开首页";
}

// Syllables, Jamo and compatibility Jamo. All three ranges lie below 0x10000, so testing single
// UTF-16 units, as hasHangul does, misses none of them.
bool isHangul(char32_t c) {
  return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
}

bool hasHangul(std::string_view text) {
  for (const wchar_t c : toWide(text)) {
    if (isHangul(static_cast<char32_t>(c))) return true;
  }
  return false;
}

// Goes through the wide form, since path::string() would convert to the narrow code page and could
// lose characters.
std::string pathText(const std::filesystem::path& file) { return toUtf8(file.wstring()); }

// Asks the table's link opener for the download page and waits for its answer, so the page is
// asked for before the process ends.
void openDownloadPage(const CommandTable& commands) {
  const CommandHandler* open = commands.find("opener_open_url");
  if (open == nullptr) return;
  // Shared with the callback rather than captured by reference: an answer that comes after the
  // wait has ended must still find a live flag.
  auto answered = std::make_shared<bool>(false);
  (*open)(Json{{"url", std::string(kRuntimeDownloadPage)}}, [answered](Result<Json>) { *answered = true; });
  win::pumpMessagesUntil([answered] { return *answered; }, std::chrono::seconds(10));
}

}  // namespace

NoticeLanguage noticeLanguageFor(LANGID userInterfaceLanguage) {
  return PRIMARYLANGID(userInterfaceLanguage) == LANG_KOREAN ? NoticeLanguage::korean
                                                             : NoticeLanguage::chinese;
}

// One Hangul character in either label is enough: "OK" with "취소" gives Korean. Labels without any
// give Chinese, even on a Korean system.
NoticeLanguage hostLanguage(const std::optional<DialogLabels>& pageLabels) {
  if (!pageLabels) return noticeLanguageFor(GetUserDefaultUILanguage());
  return hasHangul(pageLabels->accept) || hasHangul(pageLabels->cancel) ? NoticeLanguage::korean
                                                                        : NoticeLanguage::chinese;
}

void explainMissingRuntime(const CommandTable& commands) {
  const auto text = noticeText(noticeLanguageFor(GetUserDefaultUILanguage()));
  const int choice =
      MessageBoxW(nullptr, text.body, text.caption, MB_YESNO | MB_ICONWARNING | MB_SETFOREGROUND);
  // Closing the box or answering No opens nothing.
  if (choice == IDYES) openDownloadPage(commands);
}

HostNotice startFailureNotice(NoticeLanguage language, const StartFailure& failure,
                              const std::filesystem::path& logFile) {
  const bool broken = runtimeLooksBroken(failure.step);
  // The name in parentheses does not depend on the language, so a report can be matched to its
  // step whichever text the user saw.
  const std::string step =
      std::string(stepText(language, failure.step)) + " (" + std::string(stepName(failure.step)) + ")";
  const std::string code = hresultText(failure.code);
  // cancelLabel starts empty and is filled only when the runtime looks broken. explainStartFailure
  // relies on that to tell an offer from a plain notice.
  HostNotice notice;
  notice.title = kTitle;
  if (language == NoticeLanguage::korean) {
    notice.message = "Vorlane을 시작할 수 없습니다. " + step + " 단계가 실패했습니다(오류 코드 " + code +
                     ").\n\n로그 파일: " + pathText(logFile);
    if (broken) {
      notice.message +=
          "\n\nMicrosoft Edge WebView2 런타임이 손상되었을 수 있습니다. 공식 다운로드 페이지를 열어 다시 "
          "설치하시겠습니까?";
      notice.acceptLabel = "다운로드 페이지 열기";
      notice.cancelLabel = "닫기";
    } else {
      notice.acceptLabel = "닫기";
    }
    return notice;
  }
  notice.message =
      "Vorlane 无法启动：" + step + "失败（错误代码 " + code + "）。\n\n日志文件：" + pathText(logFile);
  if (broken) {
    notice.message += "\n\nMicrosoft Edge WebView2 运行时可能已损坏。要打开官方下载页面重新安装吗？";
    notice.acceptLabel = "打开下载页面";
    notice.cancelLabel = "关闭";
  } else {
    notice.acceptLabel = "关闭";
  }
  return notice;
}

HostNotice keepsFailingNotice(NoticeLanguage language, const std::filesystem::path& logFile) {
  if (language == NoticeLanguage::korean) {
    // Filled by position as title, message, accept, cancel; reordering the fields of HostNotice
    // would swap the texts without a compile error.
    return {kTitle,
            "페이지에 문제가 반복해서 발생하여 Vorlane이 페이지 다시 불러오기를 멈췄습니다.\n\n"
            "문제가 계속되면 다음 로그 파일을 보내 주세요.\n" +
                pathText(logFile),
            "다시 시도", "종료"};
  }
  return {kTitle,
          "页面反复出现故障，Vorlane 已停止重新加载页面。\n\n如果问题持续，请将以下日志文件发送给我们：\n" +
              pathText(logFile),
          "重试", "退出"};
}

bool showHostNotice(HWND owner, const HostNotice& notice, WindowTheme theme) {
  const ScriptDialogLayout layout{.title = notice.title,
                                  .message = notice.message,
                                  .entry = std::nullopt,
                                  .cancelLabel = notice.cancelLabel,
                                  .acceptLabel = notice.acceptLabel};
  // With no entry field, accepting yields an empty string, so the test is whether there is a
  // value, not whether it has text.
  return runScriptDialog(owner, layout, theme).has_value();
}

void explainStartFailure(HWND owner, const StartFailure& failure,
                         const std::optional<DialogLabels>& pageLabels, const std::filesystem::path& logFile,
                         const CommandTable& commands) {
  const auto notice = startFailureNotice(hostLanguage(pageLabels), failure, logFile);
  const bool accepted = showHostNotice(owner, notice, WindowTheme::system);
  // With a single button, accept merely means close, so the download page needs the cancel label
  // as well as the acceptance.
  if (accepted && notice.cancelLabel) openDownloadPage(commands);
}

}  // namespace vorlane::shell
