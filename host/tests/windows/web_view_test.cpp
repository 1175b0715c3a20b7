// The shell's web view against the test runtime: the runtime found through its registry key,
// the page and its assets served, the bridge, the navigation policy and new windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "../fixture_assets.hpp"
#include "core/host_context.hpp"
#include "core/win.ui_thread.hpp"
#include "embedded.hpp"
#include "fake_runtime_install.hpp"
#include "fake_webview2.hpp"
#include "shell/win.text.hpp"
#include "shell/win.web_view.hpp"

namespace vorlane {
namespace {

using shell::toWide;
using testing::FakeRuntimeControl;

constexpr std::string_view kPageOrigin = "https://vorlane.localhost";

std::string fixtureFile(const std::string& relative) {
  std::ifstream in(std::string(VORLANE_FIXTURE_DIST) + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool pump(const std::function<bool()>& done) {
  return shell::pumpMessagesUntil(done, std::chrono::seconds(20));
}

struct Page {
  explicit Page(HostContext context) : host(std::move(context)) {}
  HostContext host;
  CommandTable commands;
  CommandTable windowCommands;
  HWND parent = nullptr;
  std::unique_ptr<shell::WebView> web;
  FakeRuntimeControl* runtime = nullptr;
  std::vector<std::string> opened;
  int sessionReads = 0;
};

class WebViewRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto library = testing::installFakeRuntime();
    auto found = shell::findInstalledRuntime();
    ASSERT_TRUE(found);
    ASSERT_EQ(found->version, testing::kFakeRuntimeVersion);

    auto context = buildHostContext(HostOptions{.serviceOrigin = "https://127.0.0.1:43145",
                                                .assets = testing::fixtureAssets(),
                                                .pageOrigin = std::string(kPageOrigin)});
    ASSERT_TRUE(context) << context.error().message;
    page = new Page(std::move(context).value());
    page->commands.add("load_auth_session", [](const Json&, Reply reply) {
      ++page->sessionReads;
      reply(Json("stored"));
    });
    page->commands.add("opener_open_url", [](const Json& args, Reply reply) {
      page->opened.push_back(args["url"].get<std::string>());
      reply(Json(nullptr));
    });
    page->parent = CreateWindowExW(0, L"STATIC", L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    auto web = shell::WebView::start(
        page->parent, *found,
        shell::WebViewOptions{.host = &page->host,
                              .commands = &page->commands,
                              .windowCommands = &page->windowCommands,
                              .dataDir = std::filesystem::temp_directory_path() / L"vorlane-web-view-data"},
        [](const std::string& why) { ADD_FAILURE() << why; });
    ASSERT_TRUE(web) << web.error().message;
    page->web = std::move(web.value());
    const auto entry = reinterpret_cast<testing::FakeRuntimeEntry>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(library.c_str()), testing::kFakeRuntimeEntry)));
    ASSERT_NE(entry, nullptr);
    page->runtime = entry();
    ASSERT_TRUE(pump([] { return !page->runtime->log().navigations.empty(); }));
  }

  static void TearDownTestSuite() {
    if (page) page->web.reset();
    testing::removeFakeRuntime();
  }

  static FakeRuntimeControl& runtime() { return *page->runtime; }

  // The answer posted back for call `id`, once the UI thread has delivered it.
  static std::vector<std::wstring> answersFor(const std::wstring& id) {
    std::vector<std::wstring> out;
    for (const auto& posted : runtime().log().posted) {
      if (posted.rfind(id + L" ", 0) == 0) out.push_back(posted.substr(id.size() + 1));
    }
    return out;
  }

  static Page* page;
};

Page* WebViewRun::page = nullptr;

TEST_F(WebViewRun, StartsTheRuntimeAndLoadsThePageAfterTheScriptsInOrder) {
  const auto& log = runtime().log();
  EXPECT_EQ(log.targetVersion, testing::kFakeRuntimeVersion);
  EXPECT_NE(log.userDataFolder.find(L"vorlane-web-view-data"), std::wstring::npos);
  const std::vector<std::wstring> scripts{toWide(embedded::bridgeScript()),
                                          toWide(embedded::linkInterceptorScript()),
                                          toWide(embedded::dragRegionScript())};
  EXPECT_EQ(log.scripts, scripts);
  EXPECT_EQ(log.navigations, std::vector<std::wstring>{L"https://vorlane.localhost/index.html"});
  EXPECT_EQ(log.filters, std::vector<std::wstring>{L"https://vorlane.localhost/*"});
  EXPECT_TRUE(log.visible);
  EXPECT_TRUE(log.settings.at("IsWebMessageEnabled"));
  EXPECT_FALSE(log.settings.at("AreDevToolsEnabled"));
  EXPECT_FALSE(log.settings.at("IsStatusBarEnabled"));
  EXPECT_FALSE(log.settings.at("AreDefaultContextMenusEnabled"));
  EXPECT_FALSE(log.settings.at("AreHostObjectsAllowed"));
  EXPECT_FALSE(log.settings.at("AllowExternalDrop"));
}

TEST_F(WebViewRun, ServesThePageAndEveryAssetWithTypeAndPolicy) {
  struct Case {
    const char* request;
    const char* file;
    const char* type;
  };
  const Case cases[] = {
      {"/", "/index.html", "text/html; charset=utf-8"},
      {"/index.html", "/index.html", "text/html; charset=utf-8"},
      {"/assets/index-test.js?v=2", "/assets/index-test.js", "text/javascript; charset=utf-8"},
      {"/assets/index-test.css", "/assets/index-test.css", "text/css; charset=utf-8"},
      {"/favicon.svg", "/favicon.svg", "image/svg+xml"},
      {"/help/", "/help/index.html", "text/html; charset=utf-8"},
      {"/profile#/mall", "/index.html", "text/html; charset=utf-8"},
  };
  for (const auto& c : cases) {
    const auto response = runtime().request(L"https://vorlane.localhost" + toWide(c.request));
    ASSERT_TRUE(response.answered) << c.request;
    EXPECT_EQ(response.status, 200) << c.request;
    EXPECT_EQ(response.body, fixtureFile(c.file)) << c.request;
    EXPECT_NE(response.headers.find(L"Content-Type: " + toWide(c.type) + L"\r\n"), std::wstring::npos)
        << c.request;
    EXPECT_NE(response.headers.find(L"X-Content-Type-Options: nosniff"), std::wstring::npos) << c.request;
    const bool isPage = std::string_view(c.type).starts_with("text/html");
    EXPECT_EQ(response.headers.find(L"Content-Security-Policy: " +
                                    toWide(page->host.contentSecurityPolicy)) != std::wstring::npos,
              isPage)
        << c.request;
  }
  // Nothing but the page's origin reaches the table.
  EXPECT_FALSE(runtime().request(L"https://elsewhere.example/index.html").answered);
}

TEST_F(WebViewRun, AnswersEachBridgeCallOnceAndIgnoresOtherOrigins) {
  const std::wstring source = L"https://vorlane.localhost/index.html";
  runtime().postFromPage(source, LR"(1 {"command":"load_auth_session","args":{}})");
  runtime().postFromPage(source, LR"(2 {"command":"clipboard_read_text","args":{}})");
  runtime().postFromPage(source, LR"(3 {"command":"opener_open_url","args":{"url":"file:///C:/x"}})");
  runtime().postFromPage(L"https://elsewhere.example/", LR"(4 {"command":"load_auth_session","args":{}})");
  runtime().postFromPage(source, LR"({"command":"load_auth_session","args":{}})");  // no call number
  ASSERT_TRUE(pump([] { return answersFor(L"3").size() == 1; }));
  shell::pumpMessagesUntil([] { return false; }, std::chrono::milliseconds(200));  // anything late

  EXPECT_EQ(answersFor(L"1"), std::vector<std::wstring>{L"$stored"});
  EXPECT_EQ(answersFor(L"2"),
            std::vector<std::wstring>{LR"({"error":"command not allowed: clipboard_read_text","ok":false})"});
  EXPECT_EQ(answersFor(L"3"),
            std::vector<std::wstring>{LR"({"error":"url scheme not allowed for opening","ok":false})"});
  EXPECT_TRUE(answersFor(L"4").empty());
  EXPECT_EQ(page->sessionReads, 1);
  EXPECT_EQ(runtime().log().posted.size(), 3U);
}

TEST_F(WebViewRun, KeepsNavigationInsideThePageOrigin) {
  EXPECT_TRUE(runtime().navigate(L"https://vorlane.localhost/index.html#/mall"));
  EXPECT_TRUE(runtime().navigate(L"about:blank"));
  EXPECT_FALSE(runtime().navigate(L"https://elsewhere.example/"));
  EXPECT_FALSE(runtime().navigate(L"http://vorlane.localhost/"));
  EXPECT_FALSE(runtime().navigate(L"file:///C:/Windows/win.ini"));
}

TEST_F(WebViewRun, HandsNewWindowsToTheOpenerUnderItsSchemeRules) {
  page->opened.clear();
  EXPECT_TRUE(runtime().openWindow(L"https://example.com/item?id=7"));
  EXPECT_TRUE(runtime().openWindow(L"mailto:help@example.com"));
  EXPECT_TRUE(runtime().openWindow(L"file:///C:/Windows/win.ini"));
  EXPECT_TRUE(runtime().openWindow(L"javascript:alert(1)"));
  EXPECT_EQ(page->opened,
            (std::vector<std::string>{"https://example.com/item?id=7", "mailto:help@example.com"}));
}

TEST(RequestPath, KeepsOnlyThePath) {
  EXPECT_EQ(shell::requestPath("https://vorlane.localhost"), "/");
  EXPECT_EQ(shell::requestPath("https://vorlane.localhost/"), "/");
  EXPECT_EQ(shell::requestPath("https://vorlane.localhost?x=1"), "/");
  EXPECT_EQ(shell::requestPath("https://vorlane.localhost/a/b.js?x=1#y"), "/a/b.js");
  EXPECT_EQ(shell::requestPath("https://vorlane.localhost/a#/b?c"), "/a");
}

}  // namespace
}  // namespace vorlane
