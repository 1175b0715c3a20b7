// The executable itself under wine: with the test runtime as a fixed-version runtime (named by
// the variable the runtime's loader honours, so nothing is registered) it opens its main window
// (title, client size and minimum size read back at the system's scale); with no runtime it
// explains that in a native notice and offers the download page; with a runtime that fails on the
// way to the first page it says where, and ends with an error.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_runtime_install.hpp"
#include "fake_webview2.hpp"
#include "shell/win.no_runtime.hpp"
#include "shell/win.shell_log.hpp"
#include "shell/win.text.hpp"

namespace vorlane {
namespace {

using namespace std::chrono_literals;

// A started copy of the executable, ended if a test leaves it running.
class Running {
 public:
  Running() {
    std::wstring command = L"\"" + std::filesystem::path(VORLANE_DESKTOP_EXE).wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process_) != FALSE;
  }
  ~Running() {
    if (!started_) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  [[nodiscard]] bool started() const { return started_; }

  // Its first visible top-level window of `className`, waited for.
  HWND window(const wchar_t* className) const {
    struct Search {
      DWORD process;
      const wchar_t* className;
      HWND found;
    } search{process_.dwProcessId, className, nullptr};
    for (int tries = 0; tries < 300 && !search.found; ++tries) {
      EnumWindows(
          [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (owner == s->process && IsWindowVisible(window) && std::wstring(name) == s->className) {
              s->found = window;
              return FALSE;
            }
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&search));
      if (!search.found) std::this_thread::sleep_for(100ms);
    }
    return search.found;
  }

  // The exit code once it has ended, or -1 when it does not end within 15 s.
  [[nodiscard]] long exitCode() const {
    if (WaitForSingleObject(process_.hProcess, 15000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<long>(code);
  }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

// What the screen shows, as a BMP file beside the test, to be looked at.
void saveScreen(const std::string& name) {
  std::this_thread::sleep_for(1500ms);  // the windows have drawn themselves
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  const DWORD stride = ((static_cast<DWORD>(width) * 3 + 3) & ~3U);
  const DWORD size = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{0x4d42,
                        static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size), 0, 0,
                        sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  std::ofstream out(std::filesystem::path(VORLANE_SCREENSHOT_DIR) / (name + ".bmp"), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(static_cast<const char*>(bits), size);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

SIZE clientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return {client.right - client.left, client.bottom - client.top};
}

std::string readOpened() {
  std::ifstream in(std::filesystem::path(VORLANE_OPENED_FILE), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The scale programs started from now on see: wine reads it once, when a program starts.
void setSystemDpi(UINT dpi) {
  const DWORD value = dpi;
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &value,
                  sizeof value);
  RegSetKeyValueW(HKEY_CURRENT_CONFIG, L"Software\\Fonts", L"LogPixels", REG_DWORD, &value, sizeof value);
}

int scaled(int logical, UINT dpi) { return MulDiv(logical, static_cast<int>(dpi), 96); }

// While it lives, programs started from here find the test runtime as a fixed-version runtime,
// and write what it sees to an events file.
class FakeRuntimeNamed {
 public:
  FakeRuntimeNamed() {
    const auto folder = testing::scratchFolder(L"vorlane-fixed-webview2");
    testing::copyFakeRuntime(folder);
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.wstring().c_str());
    std::filesystem::remove(events_);
    SetEnvironmentVariableW(L"VORLANE_FAKE_EVENTS", events_.wstring().c_str());
  }
  ~FakeRuntimeNamed() {
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    SetEnvironmentVariableW(L"VORLANE_FAKE_EVENTS", nullptr);
  }
  FakeRuntimeNamed(const FakeRuntimeNamed&) = delete;
  FakeRuntimeNamed& operator=(const FakeRuntimeNamed&) = delete;

  // Waits for the runtime to have seen `line`.
  [[nodiscard]] bool saw(const std::string& line) const {
    for (int tries = 0; tries < 100; ++tries) {
      std::ifstream in(events_, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text.find(line + "\n") != std::string::npos) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

 private:
  std::filesystem::path events_ = std::filesystem::path(VORLANE_SCREENSHOT_DIR) / "fake-runtime-events.txt";
};

class MainWindowAtScale : public ::testing::TestWithParam<UINT> {
 protected:
  void TearDown() override { setSystemDpi(96); }
};

TEST_P(MainWindowAtScale, OpensWithItsTitleSizeAndMinimum) {
  const UINT dpi = GetParam();
  // Sizes as the screen has them, not as this program's own scale would show them.
  SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  setSystemDpi(dpi);
  const FakeRuntimeNamed runtime;
  Running app;
  ASSERT_TRUE(app.started());
  const HWND window = app.window(L"VorlaneMainWindow");
  ASSERT_NE(window, nullptr) << "no main window";

  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_EQ(std::wstring(title), L"Vorlane · 沃岚");
  const SIZE opened = clientSize(window);
  EXPECT_EQ(opened.cx, scaled(1360, dpi));
  EXPECT_EQ(opened.cy, scaled(860, dpi));
  EXPECT_EQ(GetMenu(window), nullptr);
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  EXPECT_NE(GetWindowLongPtrW(window, GWL_STYLE) & WS_THICKFRAME, 0);  // resizable
  saveScreen("main-window-" + std::to_string(dpi));

  // Asked to shrink to almost nothing, it stops at the minimum.
  SetWindowPos(window, nullptr, 0, 0, 100, 100, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  const SIZE least = clientSize(window);
  EXPECT_EQ(least.cx, scaled(760, dpi));
  EXPECT_EQ(least.cy, scaled(620, dpi));

  // Moved, it tells the runtime, which places its own popups from it.
  ASSERT_TRUE(runtime.saw("navigate"));
  SetWindowPos(window, nullptr, 40, 30, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(runtime.saw("position changed"));

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(app.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, MainWindowAtScale, ::testing::Values(96U, 144U));

std::wstring textOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The test runtime plays the page by itself here (VORLANE_FAKE_PAGE_LOG): the window's own
// commands answer, and the page's confirm comes up in the page's language on the main window.
TEST(MainWindowPage, TakesThePagesTextsAndAsksInItsLanguage) {
  SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const FakeRuntimeNamed runtime;
  const auto log = std::filesystem::path(VORLANE_SCREENSHOT_DIR) / "page-log.txt";
  std::filesystem::remove(log);
  SetEnvironmentVariableW(L"VORLANE_FAKE_PAGE_LOG", log.wstring().c_str());
  Running app;
  SetEnvironmentVariableW(L"VORLANE_FAKE_PAGE_LOG", nullptr);
  ASSERT_TRUE(app.started());
  const HWND window = app.window(L"VorlaneMainWindow");
  const HWND dialog = app.window(L"#32770");
  ASSERT_NE(dialog, nullptr) << "no confirm";

  EXPECT_EQ(textOf(dialog), L"Vorlane");
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), window);
  EXPECT_EQ(textOf(GetDlgItem(dialog, 100)), L"이 주소를 삭제할까요?");
  EXPECT_EQ(textOf(GetDlgItem(dialog, IDOK)), L"확인");
  EXPECT_EQ(textOf(GetDlgItem(dialog, IDCANCEL)), L"취소");
  PostMessageW(GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_RETURN, 1);

  std::string written;
  for (int tries = 0; tries < 100 && written.find("confirm") == std::string::npos; ++tries) {
    std::this_thread::sleep_for(100ms);
    std::ifstream in(log, std::ios::binary);
    written.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(written,
            "1 {\"ok\":true,\"value\":null}\n2 {\"ok\":true,\"value\":null}\n3 {\"ok\":true,\"value\":null}\n"
            "confirm accepted\nkeyboard back to the page\n");

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(app.exitCode(), 0);
}

void recordOpenedPages() {
  const auto recorder = std::filesystem::path(VORLANE_OPEN_RECORDER).wstring();
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", L"Browsers", REG_SZ, recorder.c_str(),
                  static_cast<DWORD>((recorder.size() + 1) * sizeof(wchar_t)));
  std::filesystem::remove(std::filesystem::path(VORLANE_OPENED_FILE));
}

TEST(NoRuntime, ExplainsItInChineseAndOffersTheDownloadPage) {
  recordOpenedPages();
  Running app;
  ASSERT_TRUE(app.started());
  const HWND notice = app.window(L"#32770");
  ASSERT_NE(notice, nullptr) << "no notice";
  wchar_t text[512] = {};
  GetDlgItemTextW(notice, 0xFFFF, text, 512);  // a message box's text
  EXPECT_NE(std::wstring(text).find(L"WebView2 运行时"), std::wstring::npos);
  saveScreen("no-runtime");

  PostMessageW(notice, WM_COMMAND, IDYES, 0);
  EXPECT_EQ(app.exitCode(), 0);
  // Wine's browser hand-off runs on after the program has ended.
  for (int tries = 0; tries < 100 && readOpened().empty(); ++tries) std::this_thread::sleep_for(100ms);
  EXPECT_NE(readOpened().find(std::string(shell::kRuntimeDownloadPage)), std::string::npos) << readOpened();
}

// Each step on the way to the first page failing in turn: the dialog of our own says which step
// and with what error, where the log is, and offers the download page when the runtime looks
// broken; the process ends with an error.
TEST(FailedStart, SaysWhatFailedWhereTheLogIsAndEndsWithAnError) {
  struct Case {
    const wchar_t* failAt;
    const wchar_t* step;
    HRESULT code;
    bool offersDownload;
  };
  const Case cases[] = {
      {L"environment-call", L"创建 WebView2 环境 (environment creation)", testing::kFakeEnvironmentCallError,
       true},
      {L"environment", L"启动 WebView2 环境 (environment)", testing::kFakeEnvironmentError, true},
      {L"controller", L"创建网页视图 (controller)", testing::kFakeControllerError, true},
      {L"navigation", L"打开首页 (first navigation)", testing::kFakeNavigationError, false},
  };
  SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const auto logFile = shell::log::file();
  for (const auto& c : cases) {
    SCOPED_TRACE(shell::toUtf8(c.failAt));
    const FakeRuntimeNamed runtime;
    recordOpenedPages();
    SetEnvironmentVariableW(L"VORLANE_FAKE_FAIL", c.failAt);
    Running app;
    SetEnvironmentVariableW(L"VORLANE_FAKE_FAIL", nullptr);
    ASSERT_TRUE(app.started());
    const HWND dialog = app.window(L"#32770");
    ASSERT_NE(dialog, nullptr) << "no dialog";

    const std::wstring code = shell::toWide(shell::hresultText(c.code));
    const std::wstring message = textOf(GetDlgItem(dialog, 100));
    EXPECT_EQ(textOf(dialog), L"Vorlane");
    EXPECT_NE(message.find(L"Vorlane 无法启动：" + std::wstring(c.step) + L"失败（错误代码 " + code + L"）"),
              std::wstring::npos)
        << shell::toUtf8(message);
    EXPECT_NE(message.find(L"日志文件：" + logFile.wstring()), std::wstring::npos) << shell::toUtf8(message);
    EXPECT_EQ(message.find(L"WebView2 运行时可能已损坏") != std::wstring::npos, c.offersDownload);
    EXPECT_EQ(textOf(GetDlgItem(dialog, IDOK)), c.offersDownload ? L"打开下载页面" : L"关闭");
    EXPECT_EQ(GetDlgItem(dialog, IDCANCEL) != nullptr, c.offersDownload);
    if (std::wstring(c.failAt) == L"environment") saveScreen("failed-start");

    // Taking the offer opens the download page; the one-button notice just closes.
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(app.exitCode(), 101);
    if (c.offersDownload) {
      for (int tries = 0; tries < 100 && readOpened().empty(); ++tries) std::this_thread::sleep_for(100ms);
      EXPECT_NE(readOpened().find(std::string(shell::kRuntimeDownloadPage)), std::string::npos)
          << readOpened();
    }
  }
}

TEST(HostNotices, SpeakThePagesLastLanguageElseTheSystems) {
  EXPECT_EQ(shell::hostLanguage(DialogLabels{"확인", "취소"}), shell::NoticeLanguage::korean);
  EXPECT_EQ(shell::hostLanguage(DialogLabels{"确认", "取消"}), shell::NoticeLanguage::chinese);
  EXPECT_EQ(shell::hostLanguage(std::nullopt), shell::noticeLanguageFor(GetUserDefaultUILanguage()));

  const auto korean = shell::startFailureNotice(
      shell::NoticeLanguage::korean, {shell::StartStep::controller, static_cast<HRESULT>(0x8007000E)},
      L"C:\\logs\\vorlane.log");
  EXPECT_NE(korean.message.find("웹 보기 만들기 (controller) 단계가 실패했습니다(오류 코드 0x8007000E)"),
            std::string::npos)
      << korean.message;
  EXPECT_NE(korean.message.find("로그 파일: C:\\logs\\vorlane.log"), std::string::npos);
  EXPECT_EQ(korean.acceptLabel, "다운로드 페이지 열기");
  EXPECT_EQ(korean.cancelLabel, std::optional<std::string>("닫기"));
  const auto scripts = shell::startFailureNotice(shell::NoticeLanguage::korean,
                                                 {shell::StartStep::hostScripts, E_FAIL}, L"C:\\v.log");
  EXPECT_EQ(scripts.cancelLabel, std::nullopt);  // reinstalling the runtime would not help

  const auto failing = shell::keepsFailingNotice(shell::NoticeLanguage::korean, L"C:\\logs\\vorlane.log");
  EXPECT_NE(failing.message.find("C:\\logs\\vorlane.log"), std::string::npos);
  EXPECT_EQ(failing.acceptLabel, "다시 시도");
  EXPECT_EQ(failing.cancelLabel, std::optional<std::string>("종료"));
}

TEST(NoRuntime, SpeaksKoreanOnlyToAKoreanInterface) {
  EXPECT_EQ(shell::noticeLanguageFor(MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN)), shell::NoticeLanguage::korean);
  EXPECT_EQ(shell::noticeLanguageFor(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)),
            shell::NoticeLanguage::chinese);
  EXPECT_EQ(shell::noticeLanguageFor(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL)),
            shell::NoticeLanguage::chinese);
  EXPECT_EQ(shell::noticeLanguageFor(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
            shell::NoticeLanguage::chinese);
  EXPECT_EQ(shell::noticeLanguageFor(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)),
            shell::NoticeLanguage::chinese);
}

}  // namespace
}  // namespace vorlane
