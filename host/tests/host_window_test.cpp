// The real host under Xvfb, driven by WebKitWebDriver through its automation variant.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/scope.hpp"
#include "webdriver_client.hpp"
#include "x11_windows.hpp"

namespace vorlane::testing {
namespace {

constexpr const char* kTitle = "Vorlane · 沃岚";
constexpr auto kPatience = std::chrono::seconds(180);

// What a program outside the toolkit (xclip) pastes from the clipboard; nullopt when it got nothing
// within its time.
std::optional<std::string> pasteElsewhere() {
  FILE* pipe = popen("timeout 10 xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null", "r");
  if (pipe == nullptr) return std::nullopt;
  std::string text;
  char chunk[64 * 1024];
  for (std::size_t got = 0; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, got);
  if (pclose(pipe) != 0) return std::nullopt;
  return text;
}

class HostWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A private data folder, inherited by the driver and the host it starts.
    home_ = std::filesystem::temp_directory_path() / ("vorlane-host-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(home_);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
    std::string failure;
    auto session = WebDriverSession::start(VORLANE_AUTOMATION_HOST, failure);
    if (session) {
      session_ = std::make_unique<WebDriverSession>(std::move(*session));
    } else {
      failure_ = failure;
    }
  }

  static void TearDownTestSuite() {
    session_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

  void SetUp() override { ASSERT_TRUE(session_) << failure_; }

  // Waits until the page has loaded and its module script has mounted something.
  static void waitForPage() {
    ASSERT_TRUE(pollUntil(
        [] {
          const auto state = session_->execute(
              "const app = document.getElementById('app');"
              "return document.readyState === 'complete' && !!app && app.childNodes.length > 0;");
          return state.is_boolean() && state.get<bool>();
        },
        kPatience));
  }

  // Calls the bridge from the page; {"ok": value} or {"error": text}.
  static Json invoke(const std::string& command, const Json& args) {
    return session_->executeAsync(
        "const done = arguments[arguments.length - 1];"
        "window.__VORLANE_HOST__.invoke(" +
        Json(command).dump() + ", " + args.dump() +
        ").then(v => done({ok: v}), e => done({error: e instanceof Error ? "
        "e.message : 'not an Error'}));");
  }

  static inline std::filesystem::path home_;
  static inline std::unique_ptr<WebDriverSession> session_;
  static inline std::string failure_;
};

TEST_F(HostWindowTest, ServesThePageFromTheEmbeddedTable) {
  waitForPage();
  // The router keeps its route after the "#".
  const auto url = session_->command("GET", "/url").get<std::string>();
  EXPECT_EQ(url.substr(0, url.find('#')), "vorlane://app/index.html");
  EXPECT_EQ(session_->command("GET", "/title"), kTitle);
  const auto page = session_->execute(
      "return {theme: document.querySelector('meta[name=theme-color]')"
      "?.content, styles: document.styleSheets.length, host: typeof window.__VORLANE_HOST__?.invoke};");
  EXPECT_EQ(page["theme"], "#12826c");
  EXPECT_GE(page["styles"].get<int>(), 1);
  EXPECT_EQ(page["host"], "function");
}

TEST_F(HostWindowTest, BridgeAnswersAndTheRefusalsHold) {
  waitForPage();
  EXPECT_EQ(invoke("window_toggle_maximize", Json::object()), Json({{"ok", nullptr}}));
  EXPECT_EQ(invoke("window_toggle_maximize", Json::object()), Json({{"ok", nullptr}}));
  EXPECT_EQ(invoke("clipboard_read_text", Json::object()),
            Json({{"error", "command not allowed: clipboard_read_text"}}));
  EXPECT_EQ(invoke("http_fetch",
                   {{"method", "GET"}, {"url", "https://elsewhere.example/v1"}, {"headers", Json::array()}}),
            Json({{"error", std::string(kScopeRefusal)}}));
  EXPECT_EQ(invoke("save_auth_session", Json::object()),
            Json({{"error", "save_auth_session: missing argument sessionJson"}}));
  EXPECT_EQ(invoke("opener_open_url", {{"url", "file:///etc/passwd"}}),
            Json({{"error", "url scheme not allowed for opening"}}));
  const auto unknown = invoke("no_such_command", Json::object());
  ASSERT_TRUE(unknown.contains("error")) << unknown.dump();

  // Arguments that are not JSON never leave the page, and still settle.
  const auto cyclic = session_->executeAsync(
      "const done = arguments[arguments.length - 1]; const a = {}; a.self = a;"
      "window.__VORLANE_HOST__.invoke('load_auth_session', a).then(v => done({ok: v}), e => done({error: "
      "e.message}));");
  EXPECT_TRUE(cyclic.contains("error")) << cyclic.dump();
}

// 512 KiB goes to another program in an incremental transfer; it gets all of it, twice, and the
// window goes on answering. A text the clipboard would cut is refused and what it held stays.
TEST_F(HostWindowTest, ClipboardServesALargeCopyAndRefusesACutOne) {
  waitForPage();
  constexpr int kLines = 8192;  // 64 bytes each, numbered, so a lost or repeated piece shows
  std::string expected;
  for (int i = 0; i < kLines; ++i) {
    const std::string number = std::to_string(i);
    expected += std::string(63 - number.size(), '.') + number + "\n";
  }
  const auto copied = session_->executeAsync(
      "const done = arguments[arguments.length - 1];"
      "const text = Array.from({length: " +
      std::to_string(kLines) +
      "}, (_, i) => String(i).padStart(63, '.') + '\\n').join('');"
      "window.__VORLANE_HOST__.invoke('clipboard_write_text', {text}).then(v => done({ok: v}), e => "
      "done({error: e.message}));");
  ASSERT_EQ(copied, Json({{"ok", nullptr}}));
  for (int paste = 1; paste <= 2; ++paste) {
    const auto pasted = pasteElsewhere();
    ASSERT_TRUE(pasted.has_value()) << "paste " << paste << ": nothing within 10 s (is xclip installed?)";
    EXPECT_EQ(pasted->size(), expected.size()) << "paste " << paste;
    EXPECT_TRUE(*pasted == expected) << "paste " << paste;
  }

  EXPECT_EQ(invoke("clipboard_write_text", {{"text", std::string("a\0b", 3)}}),
            Json({{"error", "not valid text"}}));
  EXPECT_TRUE(pasteElsewhere() == expected);
  EXPECT_EQ(invoke("clipboard_write_text", {{"text", "链接 https://example.com/i/1"}}),
            Json({{"ok", nullptr}}));
  EXPECT_EQ(pasteElsewhere(), "链接 https://example.com/i/1");
}

TEST_F(HostWindowTest, PolicyComesWithThePageDocument) {
  waitForPage();
  // A plain-http image is outside img-src; the violation event proves the header is enforced.
  const auto violation = session_->executeAsync(
      "const done = arguments[arguments.length - 1];"
      "document.addEventListener('securitypolicyviolation', e => done(e.effectiveDirective), {once: true});"
      "const img = new Image(); img.src = 'http://127.0.0.1:9/probe.png'; document.body.appendChild(img);");
  EXPECT_EQ(violation, "img-src");
}

TEST_F(HostWindowTest, WindowHasItsTitleSizeAndMinimum) {
  waitForPage();
  std::optional<TopLevel> window;
  ASSERT_TRUE(pollUntil([&window] { return (window = findTopLevel(kTitle)).has_value(); }, kPatience));
  EXPECT_EQ(window->width, 1360);
  EXPECT_EQ(window->height, 860);
  EXPECT_EQ(window->minWidth, 760);
  EXPECT_EQ(window->minHeight, 620);

  // Asking for less than the minimum stops at the minimum.
  session_->command("POST", "/window/rect", {{"width", 500}, {"height", 400}});
  ASSERT_TRUE(pollUntil(
      [&window] {
        window = findTopLevel(kTitle);
        return window && window->width != 1360;
      },
      kPatience));
  EXPECT_EQ(window->width, 760);
  EXPECT_EQ(window->height, 620);
  const auto rect = session_->command("GET", "/window/rect");
  EXPECT_EQ(rect["width"], 760);
  EXPECT_EQ(rect["height"], 620);
}

}  // namespace
}  // namespace vorlane::testing
