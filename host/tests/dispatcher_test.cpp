/*
 * Drives the dispatcher with raw JSON messages and checks that a call is answered once and that a
 * refused or malformed one reaches no handler. Harness fills two command tables with recording
 * handlers, builds a dispatcher over them and collects the answers. Its ordinary handlers echo
 * their arguments, so a test sees both what ran and what it was given. Tests that need a
 * misbehaving handler register it under an existing name before making the call.
 */
#include "core/dispatcher.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/scope.hpp"

namespace vorlane {
namespace {

constexpr const char* kApp = "vorlane://app";

// Records what the page would see and which commands actually ran.
struct Harness {
  CommandTable commands;
  // Kept apart from the other table so that a test can tell whether the dispatcher looks in both.
  CommandTable windowCommands;
  std::vector<std::string> ran;
  std::vector<Result<Json>> answers;

  Harness() {
    // clipboard_read_text has a handler although the main window may not call it. Its refusal in
    // the error table therefore comes from the permissions, not from a missing handler.
    for (const char* name : {"save_auth_session", "load_auth_session", "http_fetch", "clipboard_write_text",
                             "clipboard_read_text", "opener_open_url"}) {
      // The handlers hold a pointer to this harness, so it must stay where it was built; a copy
      // would go on recording into the first one. Capturing the name as a pointer is fine because
      // it points to a string literal.
      commands.add(name, [this, name](const Json& args, Reply reply) {
        ran.emplace_back(name);
        reply(Json{{"echo", args}});
      });
    }
    windowCommands.add("window_toggle_maximize", [this](const Json&, Reply reply) {
      ran.emplace_back("window_toggle_maximize");
      reply(Json(nullptr));
    });
  }

  // Builds a new dispatcher each time, with pointers to the harness's own tables. Handlers added
  // after the harness was constructed are therefore seen by the next call.
  Dispatcher dispatcher() {
    return Dispatcher(DispatcherOptions{kApp, "main", PermissionSet::forMainWindow("https://127.0.0.1:43117"),
                                        &commands, &windowCommands});
  }

  // Serves handlers that answer before dispatch returns. The count is checked against one, so a
  // harness is good for a single call, and the returned reference points into answers.
  const Result<Json>& call(const std::string& message, const std::string& origin = kApp) {
    dispatcher().dispatch(origin, message, [this](Result<Json> r) { answers.push_back(std::move(r)); });
    EXPECT_EQ(answers.size(), 1u) << "every call settles exactly once";
    return answers.back();
  }
};

struct ErrorCase {
  const char* message;
  ErrorKind kind;
  const char* text;  // a part of the error text
};

// Readable case names in test output instead of raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.message; }

class DispatcherErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// An error alone would not show that the handler was skipped; the empty ran list does.
TEST_P(DispatcherErrorTest, AnswersWithAnErrorAndRunsNothing) {
  const auto& c = GetParam();
  Harness h;
  const auto& answer = h.call(c.message);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().kind, c.kind);
  EXPECT_NE(answer.error().message.find(c.text), std::string::npos) << answer.error().message;
  EXPECT_TRUE(h.ran.empty());
}

// The kinds show the order of the checks. An unlisted name is refused before its handler is looked
// up, and bad arguments are reported before that too: http_fetch_send has no handler here, yet rid
// -1 is invalid_argument and only the valid rid 1 gets as far as not_found. The line breaks inside
// the raw strings fall between JSON tokens, so those messages still parse.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatcherErrorTest,
    ::testing::Values(
        ErrorCase{"{not json", ErrorKind::invalid_argument, "malformed"},
        ErrorCase{"", ErrorKind::invalid_argument, "malformed"},
        ErrorCase{R"(["load_auth_session"])", ErrorKind::invalid_argument, "no command name"},
        ErrorCase{R"({"command":7,"args":{}})", ErrorKind::invalid_argument, "no command name"},
        ErrorCase{R"({"command":"no_such_command","args":{}})", ErrorKind::refused, "no_such_command"},
        ErrorCase{R"({"command":"clipboard_read_text","args":{}})", ErrorKind::refused, "not allowed"},
        ErrorCase{R"({"command":"save_auth_session","args":{}})", ErrorKind::invalid_argument,
                  "missing argument sessionJson"},
        ErrorCase{R"({"command":"save_auth_session","args":{"sessionJson":42}})", ErrorKind::invalid_argument,
                  "sessionJson must be a text"},
        ErrorCase{R"({"command":"save_auth_session","args":"sessionJson"})", ErrorKind::invalid_argument,
                  "arguments must be an object"},
        ErrorCase{R"({"command":"http_fetch","args":{"method":"GET"}})", ErrorKind::invalid_argument,
                  "missing argument url"},
        ErrorCase{R"({"command":"http_fetch","args":{"method":"GET","url":"https://127.0.0.1:43117/",
                     "headers":[["a"]]}})",
                  ErrorKind::invalid_argument, "headers"},
        ErrorCase{R"({"command":"http_fetch","args":{"method":"GET","url":"https://127.0.0.1:43117/",
                     "body":5}})",
                  ErrorKind::invalid_argument, "body"},
        ErrorCase{R"({"command":"http_fetch","args":{"method":"GET","url":"https://other.example/"}})",
                  ErrorKind::refused, "url not allowed on the configured scope"},
        ErrorCase{R"({"command":"http_fetch_send","args":{"rid":-1}})", ErrorKind::invalid_argument, "rid"},
        ErrorCase{R"({"command":"http_fetch_send","args":{"rid":1}})", ErrorKind::not_found,
                  "unknown command"},
        ErrorCase{R"({"command":"opener_open_url","args":{"url":"file:///etc/passwd"}})", ErrorKind::refused,
                  "scheme"}));

// The session is itself JSON with a leading space. It must arrive as the same text, neither
// trimmed nor parsed.
TEST(Dispatcher, RunsAnAllowedCallWithItsArguments) {
  Harness h;
  const auto& answer =
      h.call(R"({"command":"save_auth_session","args":{"sessionJson":" {\"token\":\"t\"}"}})");
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value()["echo"]["sessionJson"], " {\"token\":\"t\"}");
  EXPECT_EQ(h.ran, std::vector<std::string>{"save_auth_session"});
}

TEST(Dispatcher, MissingArgsAreAnEmptyObject) {
  Harness h;
  const auto& answer = h.call(R"({"command":"load_auth_session"})");
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.value()["echo"], Json::object());
}

// This name is registered in the window table only, so an answer proves that the second table is
// consulted.
TEST(Dispatcher, WindowCommandsComeFromTheWindow) {
  Harness h;
  const auto& answer = h.call(R"({"command":"window_toggle_maximize","args":{}})");
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(h.ran, std::vector<std::string>{"window_toggle_maximize"});
}

TEST(Dispatcher, RefusesCallsFromAnotherOrigin) {
  for (const char* origin : {"https://evil.example", "", "vorlane://app.evil", "http://localhost:1420"}) {
    // A new harness for each origin, since call expects exactly one answer in the list.
    Harness h;
    const auto& answer = h.call(R"({"command":"load_auth_session","args":{}})", origin);
    ASSERT_FALSE(answer.ok()) << origin;
    EXPECT_EQ(answer.error().kind, ErrorKind::refused);
    EXPECT_TRUE(h.ran.empty());
  }
}

// Relies on add replacing the harness's handler of the same name. The exception's text must reach
// the caller.
TEST(Dispatcher, AThrowingCommandStillAnswersOnce) {
  Harness h;
  h.commands.add("load_auth_session", [](const Json&, Reply) -> void { throw std::runtime_error("boom"); });
  const auto& answer = h.call(R"({"command":"load_auth_session","args":{}})");
  ASSERT_FALSE(answer.ok());
  EXPECT_NE(answer.error().message.find("boom"), std::string::npos);
}

// The first reply wins: the second one and the exception after it change nothing, and the call
// still counts as a success.
TEST(Dispatcher, ACommandThatRepliesThenThrowsAnswersOnce) {
  Harness h;
  h.commands.add("load_auth_session", [](const Json&, Reply reply) {
    reply(Json("stored"));
    reply(Json("again"));
    throw std::runtime_error("late");
  });
  const auto& answer = h.call(R"({"command":"load_auth_session","args":{}})");
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.value(), "stored");
}

// The handler returns and its reply is destroyed unused. The page would wait forever if that did
// not settle the call with an error.
TEST(Dispatcher, ACommandThatDropsItsReplyStillSettles) {
  Harness h;
  h.commands.add("load_auth_session", [](const Json&, Reply) {});
  const auto& answer = h.call(R"({"command":"load_auth_session","args":{}})");
  ASSERT_FALSE(answer.ok());
  EXPECT_NE(answer.error().message.find("without an answer"), std::string::npos);
}

// Uses its own callback because Harness::call reads the answer as soon as dispatch returns, when
// the worker may not have replied yet. The dispatcher is a temporary that may be gone by then, so
// the reply has to work without it.
TEST(Dispatcher, AnswersFromAnotherThread) {
  Harness h;
  std::thread worker;
  h.commands.add("http_fetch",
                 [&worker](const Json&, Reply reply) { worker = std::thread([reply] { reply(Json(7)); }); });
  std::optional<Result<Json>> answer;
  h.dispatcher().dispatch(
      kApp, R"({"command":"http_fetch","args":{"method":"GET","url":"https://127.0.0.1:43117/x"}})",
      [&answer](Result<Json> r) { answer = std::move(r); });
  // Joining first makes the worker's write to answer visible here and keeps the two threads from
  // touching it at once.
  worker.join();
  ASSERT_TRUE(answer && answer->ok());
  EXPECT_EQ(answer->value(), 7);
}

}  // namespace
}  // namespace vorlane
