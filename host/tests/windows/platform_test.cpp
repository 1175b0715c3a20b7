// App-data folder, context thread, link opening and clipboard on the system's own services.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/app_data.hpp"
#include "core/stack_thread.hpp"
#include "core/win.ui_thread.hpp"
#include "services.hpp"
#include "win.wide_text.hpp"

namespace vorlane::services {
namespace {

// The UI thread's messages dispatched until `done` holds; false after 20 s.
bool pump(const std::function<bool()>& done) {
  // The condition is asked again as messages are dispatched, so it should be cheap and free of
  // side effects.
  return vorlane::win::pumpMessagesUntil(done, std::chrono::seconds(20));
}

// Checks the full path and that the parent exists as a directory. Whether the folder itself exists
// yet is not checked.
TEST(WindowsAppData, TheFolderIsTheIdentifierUnderLocalAppData) {
  const auto folder = appDataDir("com.vorlane.desktop");
  wchar_t expected[MAX_PATH] = {};
  // A missing variable gives 0, which stops here, before the identifier would be compared with a
  // path built on an empty base.
  ASSERT_GT(GetEnvironmentVariableW(L"LOCALAPPDATA", expected, MAX_PATH), 0u);
  EXPECT_EQ(folder, std::filesystem::path(expected) / L"com.vorlane.desktop");
  EXPECT_TRUE(std::filesystem::is_directory(folder.parent_path()));
}

TEST(WindowsStackThread, WorkRunsOnA8MiBStackAndItsFailureComesBack) {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  // The limits are those of the thread that asks, so the question has to be put inside the work.
  // Asked out here it would measure the test's own stack.
  const auto ran = runOnOwnStack(kContextStackBytes, [&] { GetCurrentThreadStackLimits(&low, &high); });
  ASSERT_TRUE(ran.ok());
  // At least, not exactly: the system may round a stack reservation up.
  EXPECT_GE(high - low, kContextStackBytes);

  // The exception is thrown off the test's thread. It has to arrive as a failed result whose
  // message is the exception's text, instead of ending the process.
  const auto failed = runOnOwnStack(kContextStackBytes, [] { throw std::runtime_error("context broke"); });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "context broke");
}

// Registers the service commands in a table and calls them by name, turning their later answers
// into return values. Each test gets a fresh table and leaves no app-data folder behind.
class WindowsServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two test processes running at once out of each other's folder.
    app_ = std::filesystem::temp_directory_path() /
           ("vorlane-services-" + std::to_string(GetCurrentProcessId()));
    registerServices(
        commands_,
        ServicesOptions{.serviceOrigin = "https://localhost:1", .extraCaPem = "", .appDataDir = app_});
  }
  // Removing a folder that was never made is not an error, so tests that write nothing there end
  // the same way.
  void TearDown() override { std::filesystem::remove_all(app_); }

  // Starts the command, then dispatches messages until its callback has filled `answer`. The name
  // is looked up without a check, so it has to be one that registerServices added.
  Result<Json> call(const std::string& command, Json args) {
    std::optional<Result<Json>> answer;
    (*commands_.find(command))(args, [&](Result<Json> result) { answer.emplace(std::move(result)); });
    EXPECT_TRUE(pump([&] { return answer.has_value(); })) << command << " gave no answer";
    // With no answer in time the caller gets a platform error, so its own checks fail instead of
    // reading an empty optional.
    return answer ? std::move(*answer) : Result<Json>(makeError(ErrorKind::platform, "no answer"));
  }

  std::filesystem::path app_;
  CommandTable commands_;
};

// Wine hands web and mail addresses to the programs its WineBrowser settings name: here a
// script that writes each address it is given to a file.
void recordBrowserAndMailer() {
  const auto recorder = win::widen(VORLANE_OPEN_RECORDER).value();
  for (const wchar_t* name : {L"Browsers", L"Mailers"}) {
    // The registry wants the size in bytes with the terminator counted: a path of 10 characters is
    // (10 + 1) * 2 = 22 bytes.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", name, REG_SZ,
                              recorder.c_str(), static_cast<DWORD>((recorder.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
}

// A file that is not there yet reads as an empty string, which lets the caller poll before the
// recorder has written anything.
std::string readOpened() {
  std::ifstream in(std::filesystem::path(VORLANE_OPENED_FILE), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(WindowsServicesTest, LinksGoToTheSystemHandlerAndOtherSchemesAreRefused) {
  recordBrowserAndMailer();
  // Addresses left by an earlier run would satisfy the search below at once.
  std::filesystem::remove(std::filesystem::path(VORLANE_OPENED_FILE));
  const std::string web = "https://example.com/document/privacy?lang=ko#top";
  const std::string mail = "mailto:help@example.com";
  ASSERT_TRUE(call("opener_open_url", {{"url", web}}).ok());
  ASSERT_TRUE(call("opener_open_url", {{"url", mail}}).ok());
  // The command's answer does not mean the handler has run yet, so the file is read again until
  // both addresses are in it, in whichever order.
  EXPECT_TRUE(pump([&] {
    const auto opened = readOpened();
    return opened.find(web) != std::string::npos && opened.find(mail) != std::string::npos;
  })) << "recorded: "
      << readOpened();

  // A drive path is in the list because its "C:" can be read as a scheme.
  for (const std::string url : {"file:///C:/Windows/notepad.exe", "javascript:alert(1)",
                                "C:\\Windows\\notepad.exe", "ms-settings:privacy", "shell:startup"}) {
    const auto refused = call("opener_open_url", {{"url", url}});
    ASSERT_FALSE(refused.ok()) << url;
    EXPECT_EQ(refused.error().kind, ErrorKind::refused) << url;
  }
  // The web address alone was accepted above; naming a program to open it with is enough for a
  // refusal.
  const auto withProgram = call("opener_open_url", {{"url", web}, {"with", "notepad.exe"}});
  EXPECT_FALSE(withProgram.ok());
}

TEST_F(WindowsServicesTest, TheClipboardHoldsExactlyTheText) {
  // Covers text outside ASCII, an emoji that takes two UTF-16 units, and a line break that has to
  // stay "\r\n".
  const std::string text = "沃岚 · 안녕하세요 😀\r\nline two";
  ASSERT_TRUE(call("clipboard_write_text", {{"text", text}}).ok());
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  // The handle stays the clipboard's own: the text is copied out while it is locked and the
  // clipboard open, and the handle is not freed here.
  const auto* units = static_cast<const wchar_t*>(GlobalLock(data));
  const std::wstring held(units);
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(held, win::widen(text).value());
}

// Above 16 MiB a paste elsewhere would fail: refused, and the clipboard keeps what it held.
TEST_F(WindowsServicesTest, TheClipboardRefusesATextTooLargeToPaste) {
  ASSERT_TRUE(call("clipboard_write_text", {{"text", "链接"}}).ok());
  // (16 << 20) + 1 is 16,777,217 bytes, one more than 16 MiB. The short text written first shows
  // whether the refusal came before the clipboard was emptied.
  const auto refused = call("clipboard_write_text", {{"text", std::string((16 << 20) + 1, 'x')}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "text too large for the clipboard (more than 16 MiB)");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  const std::wstring held(static_cast<const wchar_t*>(GlobalLock(data)));
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(held, L"链接");
}

}  // namespace
}  // namespace vorlane::services
