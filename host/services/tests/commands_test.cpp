// The service commands' table and the refusals that never reach the system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "services.hpp"

namespace vorlane::services {
namespace {

// Gives each test a complete command table over a temporary folder of its own. Registration opens
// the cookie jar there, so the folder is removed before as well as after, in case an earlier run
// left one behind.
class ServiceCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(appData_);
    // No test here forwards a request, so nothing has to listen at this address.
    registerServices(table_, ServicesOptions{.serviceOrigin = "https://127.0.0.1:9",
                                             .extraCaPem = "",
                                             .appDataDir = appData_ / "com.vorlane.desktop"});
    registerSessionCommands(table_);
  }
  void TearDown() override { std::filesystem::remove_all(appData_); }

  // Runs a command and returns its answer, or an empty optional if it did not answer before
  // returning. The callback writes to a local by reference, so this suits only commands that
  // answer at once; a later answer would write to a dead variable.
  std::optional<Result<Json>> call(const std::string& command, const Json& args) {
    std::optional<Result<Json>> answer;
    (*table_.find(command))(args, [&](Result<Json> result) { answer.emplace(std::move(result)); });
    return answer;
  }

  // The process id keeps parallel test runs apart.
  std::filesystem::path appData_ =
      std::filesystem::temp_directory_path() / ("vorlane-commands-" + std::to_string(::getpid()));
  CommandTable table_;
};

TEST_F(ServiceCommandsTest, EveryPageCommandIsRegistered) {
  for (const char* name :
       {"save_auth_session", "load_auth_session", "clear_auth_session", "http_fetch", "http_fetch_send",
        "http_fetch_read_body", "http_fetch_cancel", "http_fetch_cancel_body", "opener_open_url",
        "opener_reveal_item", "clipboard_write_text"}) {
    EXPECT_NE(table_.find(name), nullptr) << name;
  }
  // The page may put plain text on the clipboard, but reading it or writing other formats must
  // stay out of the table.
  for (const char* name : {"clipboard_read_text", "clipboard_write_html", "clipboard_write_image"}) {
    EXPECT_EQ(table_.find(name), nullptr) << name;
  }
  // SetUp removed the whole tree, so registration alone must have made both the folders and the
  // file.
  EXPECT_TRUE(std::filesystem::exists(appData_ / "com.vorlane.desktop" / ".cookies"));
}

TEST_F(ServiceCommandsTest, OpenerRefusesBeforeAskingTheSystem) {
  // Three schemes off the list, a good link spoiled by a chosen program, a url that is not a
  // string, and no url at all.
  const Json refused[] = {
      {{"url", "file:///etc/passwd"}},
      {{"url", "javascript:alert(1)"}},
      {{"url", "smb://server/share"}},
      {{"url", "https://example.com/"}, {"with", "/usr/bin/xterm"}},
      {{"url", 7}},
      Json::object(),
  };
  for (const auto& args : refused) {
    const auto answer = call("opener_open_url", args);
    ASSERT_TRUE(answer.has_value()) << args.dump();  // answered at once
    EXPECT_FALSE(answer->ok()) << args.dump();
  }
  // Allowed schemes, yet still refused: one mailto link carries an attachment, the other link
  // holds a raw line break. Comparing the message proves that the URL check refused them, not a
  // failed launch.
  for (const char* url : {"mailto:a@example.com?attach=/etc/passwd", "https://example.com/\r\nX: 1"}) {
    const auto answer = call("opener_open_url", {{"url", url}});
    ASSERT_TRUE(answer.has_value()) << url;
    ASSERT_FALSE(answer->ok()) << url;
    EXPECT_EQ(answer->error().message, "only http, https, mailto and tel links can be opened") << url;
  }
  const auto missing = call("opener_reveal_item", {{"path", (appData_ / "no-such-file").string()}});
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->ok());
}

// A text the system clipboard would cut is refused before the clipboard is touched (here there is
// not even a display), the way the vault refuses it.
TEST_F(ServiceCommandsTest, ClipboardRefusesTextItWouldCut) {
  // The lengths are explicit because a string built from a bare literal stops at the first NUL:
  // "a\0b" would become just "a" and be accepted as text.
  for (const auto& text : {std::string("a\0b", 3), std::string("\0", 1)}) {
    const auto answer = call("clipboard_write_text", {{"text", text}});
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->ok());
    EXPECT_EQ(answer->error().message, "not valid text");
  }
}

// Above 16 MiB another program's paste would hang or get nothing: refused up front.
TEST_F(ServiceCommandsTest, ClipboardRefusesTextTooLargeToPaste) {
  // One byte over the limit: 16 << 20 is 16777216, so this text has 16777217 bytes.
  const auto answer = call("clipboard_write_text", {{"text", std::string((16 << 20) + 1, 'x')}});
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(answer->ok());
  EXPECT_EQ(answer->error().kind, ErrorKind::invalid_argument);
  EXPECT_EQ(answer->error().message, "text too large for the clipboard (more than 16 MiB)");
}

}  // namespace
}  // namespace vorlane::services
