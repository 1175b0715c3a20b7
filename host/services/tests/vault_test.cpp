// Runs inside tools/with-keyring.sh: a private, unlocked gnome-keyring.
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services.hpp"

namespace vorlane::services {
namespace {

// Gives each test a command table and an empty store. Tests normally go through `call`, which
// turns a command's later answer into a return value; a test about ordering uses `table_`
// directly.
class VaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerSessionCommands(table_);
    // The keyring outlives a single test, so an entry left by the previous one has to go first.
    ASSERT_TRUE(call("clear_auth_session").ok());
  }

  // Runs one command to its end. The handler's callback writes to a local by reference, which
  // holds because the loop below does not return before the callback has run.
  Result<Json> call(const std::string& command, const Json& args = Json::object()) {
    const auto* handler = table_.find(command);
    if (handler == nullptr) return makeError(ErrorKind::not_found, "no command " + command);
    std::optional<Result<Json>> answer;
    (*handler)(args, [&](Result<Json> result) { answer.emplace(std::move(result)); });
    // The store answers on the main loop, which the UI thread would be running.
    while (!answer) g_main_context_iteration(nullptr, TRUE);
    return std::move(*answer);
  }

  Result<Json> save(const std::string& text) { return call("save_auth_session", {{"sessionJson", text}}); }

  CommandTable table_;
};

// What another program reading the Secret Service by attributes sees.
std::string lookUpWithSecretTool() {
  // The deleter closes the pipe and waits for the child; unique_ptr does not call it when popen
  // returned null, and the result is then an empty string.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(
      popen("secret-tool lookup service com.vorlane.desktop account v1-auth-session", "r"), &pclose);
  std::string out;
  char chunk[256];
  while (pipe && std::fgets(chunk, sizeof chunk, pipe.get()) != nullptr) out += chunk;
  return out;
}

TEST_F(VaultTest, RoundTripKeepsTheTextExactly) {
  // The leading space and the non-ASCII names would show any trimming, reformatting or re-encoding
  // on the way through the store.
  const std::string session =
      R"( {"token":"t-1","user":{"displayName":"김민준 / 王小明 🌸","username":"yanji"},"signedInAt":1700000000000})";
  ASSERT_TRUE(save(session).ok());
  const auto loaded = call("load_auth_session");
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_EQ(loaded.value(), Json(session));
  EXPECT_EQ(lookUpWithSecretTool(), session);

  // A second save has to replace the entry, not add another beside it.
  ASSERT_TRUE(save(R"({"token":"t-2"})").ok());
  EXPECT_EQ(call("load_auth_session").value(), Json(R"({"token":"t-2"})"));
}

TEST_F(VaultTest, BlankTextIsRefusedAndTheOldEntryKept) {
  ASSERT_TRUE(save(R"({"token":"kept"})").ok());
  // The last text is an ideographic space, a no-break space and a plain space, so a check for
  // ASCII blanks alone would let it through.
  for (const char* blank : {"", "   ", "\t\r\n", "\u3000\u00a0 "}) {
    const auto refused = save(blank);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "empty auth session");
  }
  EXPECT_EQ(call("load_auth_session").value(), Json(R"({"token":"kept"})"));
}

TEST_F(VaultTest, OversizedOrNonTextSessionsAreRefusedAndTheOldEntryKept) {
  ASSERT_TRUE(save(R"({"token":"kept"})").ok());
  struct Case {
    std::string text;
    std::string error;
  };
  // The second text is all blanks yet expects the size error, so size is judged before blankness.
  // The third passes its length, 15, because building the string from the literal alone would stop
  // at the NUL.
  const Case cases[] = {
      {std::string(64u << 20, 'x'), "auth session too large"},
      {std::string((1u << 20) + 1, ' '), "auth session too large"},
      {std::string("{\"token\":\"a\0b\"}", 15), "not valid text"},
      {std::string(1, '\0'), "not valid text"},
      {"{\"token\":\"\xff\"}", "not valid text"},
  };
  for (const auto& c : cases) {
    const auto refused = save(c.text);
    ASSERT_FALSE(refused.ok()) << c.text.size();
    // rfind from position 0 is a prefix test, so the message may go on after the expected words.
    EXPECT_EQ(refused.error().message.rfind(c.error, 0), 0u) << refused.error().message;
  }
  EXPECT_EQ(call("load_auth_session").value(), Json(R"({"token":"kept"})"));

  // Exactly at the limit is still a session.
  std::string largest = R"({"token":")";
  // The opening is 10 bytes and the closing 2, so 1048576 - 10 - 2 = 1048564 letters fill the text
  // to exactly 1 MiB.
  largest += std::string((1u << 20) - largest.size() - 2, 'a') + "\"}";
  ASSERT_EQ(largest.size(), 1u << 20);
  ASSERT_TRUE(save(largest).ok());
  EXPECT_EQ(call("load_auth_session").value(), Json(largest));
}

TEST_F(VaultTest, CommandsAnswerInTheOrderTheyCame) {
  std::vector<std::string> answers;
  // Starts a command without waiting. The tag is copied into the callback because the string
  // passed here is gone by the time the answer comes.
  auto send = [&](const std::string& command, const Json& args, const std::string& tag) {
    (*table_.find(command))(args, [&answers, tag](Result<Json> result) {
      answers.push_back(tag + (result.ok() ? "" : " failed"));
    });
  };
  send("save_auth_session", {{"sessionJson", R"({"token":"one"})"}}, "save one");
  // This save is refused for its text, yet its answer must still wait behind the first save
  // instead of overtaking it.
  send("save_auth_session", {{"sessionJson", " "}}, "save blank");
  send("load_auth_session", Json::object(), "load");
  send("clear_auth_session", Json::object(), "clear");
  send("save_auth_session", {{"sessionJson", R"({"token":"two"})"}}, "save two");
  EXPECT_TRUE(answers.empty());  // nothing waits on the store inside the call
  while (answers.size() < 5) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(answers,
            (std::vector<std::string>{"save one", "save blank failed", "load", "clear", "save two"}));
  // Only the last save came after the clear, so its text is what remains if the store was also
  // changed in order.
  EXPECT_EQ(call("load_auth_session").value(), Json(R"({"token":"two"})"));
}

TEST_F(VaultTest, LoadAfterClearIsNullAndClearTwiceSucceeds) {
  ASSERT_TRUE(save(R"({"token":"gone"})").ok());
  const auto first = call("clear_auth_session");
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(first.value().is_null());
  const auto loaded = call("load_auth_session");
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  // An empty store is an ordinary answer, null, and not an error.
  EXPECT_TRUE(loaded.value().is_null());
  const auto second = call("clear_auth_session");
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_TRUE(second.value().is_null());
}

TEST_F(VaultTest, SaveWithoutATextIsAnArgumentError) {
  ASSERT_TRUE(save(R"({"token":"kept"})").ok());
  // The key absent, null, and of the wrong type: each must be refused before the stored entry is
  // touched.
  for (const Json& args : {Json::object(), Json{{"sessionJson", nullptr}}, Json{{"sessionJson", 42}}}) {
    const auto refused = call("save_auth_session", args);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ErrorKind::invalid_argument);
  }
  EXPECT_EQ(call("load_auth_session").value(), Json(R"({"token":"kept"})"));
}

}  // namespace
}  // namespace vorlane::services
