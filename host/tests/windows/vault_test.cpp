// The session commands on the Windows Credential Manager, read back with the system's own calls.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>  // before wincred.h, which needs its types
#include <wincred.h>
// clang-format on

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/win.ui_thread.hpp"
#include "services.hpp"
#include "win.wide_text.hpp"

namespace vorlane::services {
namespace {

// The UI thread's messages dispatched until `done` holds; false after 20 s.
bool pump(const std::function<bool()>& done) {
  return vorlane::win::pumpMessagesUntil(done, std::chrono::seconds(20));
}

// Has to equal the target name the session commands write under: the direct reads below and the
// deletions before and after each test go by it.
constexpr wchar_t kTarget[] = L"v1-auth-session.com.vorlane.desktop";

// CredReadW hands out a block that is given back with CredFree, not with delete.
struct CredFreeDeleter {
  void operator()(CREDENTIALW* credential) const { CredFree(credential); }
};

// Repeats bytes, not characters: "沃" is three bytes in UTF-8, so 1278 times it makes 3834 bytes
// but 1278 UTF-16 units.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

// Runs the session commands against the real credential store of the user running the tests.
// `start` only issues a command, while `call` also waits for its answer. Both look the command up
// without a check, so it has to be registered.
class WindowsVaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerSessionCommands(commands_);
    // An entry left by a run that broke off would be found by the tests that expect none. The
    // result is ignored because usually there is nothing to delete.
    CredDeleteW(kTarget, CRED_TYPE_GENERIC, 0);
  }
  void TearDown() override { CredDeleteW(kTarget, CRED_TYPE_GENERIC, 0); }

  // Starts a command; its answer lands in the returned slot once the UI loop has run.
  std::shared_ptr<std::optional<Result<Json>>> start(const std::string& command, Json args = Json::object()) {
    // The callback shares ownership of the slot, so an answer that comes after the caller stopped
    // waiting still has somewhere to go.
    auto slot = std::make_shared<std::optional<Result<Json>>>();
    (*commands_.find(command))(args, [slot](Result<Json> result) { slot->emplace(std::move(result)); });
    return slot;
  }

  Result<Json> call(const std::string& command, Json args = Json::object()) {
    auto slot = start(command, std::move(args));
    EXPECT_TRUE(pump([&] { return slot->has_value(); })) << command << " gave no answer";
    if (!slot->has_value()) return makeError(ErrorKind::platform, "no answer");
    return std::move(**slot);
  }

  Result<Json> save(const std::string& text) { return call("save_auth_session", {{"sessionJson", text}}); }
  Result<Json> load() { return call("load_auth_session"); }

  CommandTable commands_;
};

TEST_F(WindowsVaultTest, RoundTripOfChineseAndKoreanTextIsExact) {
  // The leading space and the order of the members count: the text is compared as one string, not
  // as parsed JSON.
  const std::string session = R"( {"token":"t-1","user":{"displayName":"金美兰 · 김서연 😀"}})";
  ASSERT_TRUE(save(session).ok());
  const auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_EQ(loaded.value(), Json(session));
}

TEST_F(WindowsVaultTest, TheCredentialIsAGenericEnterpriseEntryOfUtf16Text) {
  const std::string session = R"({"user":"沃岚 안녕"})";
  ASSERT_TRUE(save(session).ok());
  CREDENTIALW* raw = nullptr;
  ASSERT_TRUE(CredReadW(kTarget, CRED_TYPE_GENERIC, 0, &raw)) << GetLastError();
  const std::unique_ptr<CREDENTIALW, CredFreeDeleter> credential(raw);
  EXPECT_EQ(credential->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
  EXPECT_EQ(credential->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
  EXPECT_EQ(credential->Flags, 0u);
  EXPECT_EQ(credential->AttributeCount, 0u);
  EXPECT_EQ(std::wstring(credential->TargetName), kTarget);
  EXPECT_EQ(std::wstring(credential->UserName), L"v1-auth-session");
  const std::wstring expected = *win::widen(session);
  // Two bytes for each UTF-16 unit: this session has 16 units, so the blob is 32 bytes. A stored
  // terminator would make it 34.
  ASSERT_EQ(credential->CredentialBlobSize, expected.size() * 2);
  // UTF-16 little-endian code units, no terminator.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The low byte comes first: "沃" is U+6C83 and is stored as 83 6C.
    EXPECT_EQ(credential->CredentialBlob[2 * i], expected[i] & 0xff);
    EXPECT_EQ(credential->CredentialBlob[2 * i + 1], expected[i] >> 8);
  }
}

TEST_F(WindowsVaultTest, AtMost1280CodeUnitsAreStoredAndALongerTextKeepsTheEarlierEntry) {
  // Counted in UTF-16 code units, not bytes or characters: "沃" is one unit, "😀" two.
  const std::string fits = repeat("沃", 1278) + "😀";
  // 1278 units and the emoji's two make exactly 1280, which is 2560 bytes, the largest text that
  // fits.
  ASSERT_TRUE(save(fits).ok());
  EXPECT_EQ(load().value(), Json(fits));

  // The second text has only 1280 characters but 1279 + 2 = 1281 units, so a limit counted in
  // characters would let it through.
  for (const std::string& tooLong : {repeat("沃", 1281), repeat("a", 1279) + "😀", repeat("a", 4000)}) {
    const auto refused = save(tooLong);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("2560 bytes"), std::string::npos) << refused.error().message;
    EXPECT_EQ(load().value(), Json(fits));
  }
}

TEST_F(WindowsVaultTest, NoEntryIsNullAndClearingTwiceSucceeds) {
  // Having no session is a successful answer of null, not an error.
  EXPECT_EQ(load().value(), Json(nullptr));
  ASSERT_TRUE(save("{\"a\":1}").ok());
  EXPECT_TRUE(call("clear_auth_session").ok());
  EXPECT_EQ(load().value(), Json(nullptr));
  EXPECT_TRUE(call("clear_auth_session").ok());
  CREDENTIALW* raw = nullptr;
  EXPECT_FALSE(CredReadW(kTarget, CRED_TYPE_GENERIC, 0, &raw));
  // Tells a missing entry from a read that failed for another reason.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
}

TEST_F(WindowsVaultTest, ASaveOverwritesAndRefusedTextsLeaveTheEntry) {
  ASSERT_TRUE(save("{\"v\":1}").ok());
  ASSERT_TRUE(save("{\"v\":2}").ok());
  EXPECT_EQ(load().value(), Json("{\"v\":2}"));
  // The second text gives its length, 7, because a plain literal would end at the zero byte. The
  // third is not valid UTF-8. The last is 1,048,577 bytes, one more than 1 MiB.
  const std::pair<std::string, std::string> refusals[] = {
      {"   ", "empty auth session"},
      {std::string("{\"a\":\0}", 7), "not valid text"},
      {"\xff\xfe", "not valid text"},
      {std::string((1 << 20) + 1, 'a'), "auth session too large"},
  };
  for (const auto& [text, error] : refusals) {
    const auto refused = save(text);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find(error), std::string::npos) << refused.error().message;
  }
  // Checked once after all the refusals: none of them may have replaced or removed the second
  // save.
  EXPECT_EQ(load().value(), Json("{\"v\":2}"));
}

TEST_F(WindowsVaultTest, AnswersComeLaterAndInTheOrderOfTheCalls) {
  std::vector<std::string> order;
  // Records the name whatever the result is, so a refused save counts as an answer too.
  auto track = [&](const std::string& name) {
    return [&order, name](Result<Json>) { order.push_back(name); };
  };
  (*commands_.find("save_auth_session"))(Json{{"sessionJson", "{\"n\":1}"}}, track("save"));
  (*commands_.find("load_auth_session"))(Json::object(), track("load"));
  (*commands_.find("clear_auth_session"))(Json::object(), track("clear"));
  (*commands_.find("save_auth_session"))(Json{{"sessionJson", " "}}, track("refused"));
  (*commands_.find("load_auth_session"))(Json::object(), track("load again"));
  // No callback may run inside the call that started it, not even for the blank text, which could
  // be refused on the spot.
  EXPECT_TRUE(order.empty());
  ASSERT_TRUE(pump([&] { return order.size() == 5; }));
  // The load between save and clear and the one after them only make sense if commands run one
  // after another. The refusal keeps its place in the line instead of overtaking the others.
  EXPECT_EQ(order, (std::vector<std::string>{"save", "load", "clear", "refused", "load again"}));
}

}  // namespace
}  // namespace vorlane::services
