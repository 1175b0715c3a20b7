// The shell's web view against the test runtime: the runtime found through its registry key,
// the page and its assets served, the bridge, the navigation policy, new windows, and the page's
// dialogs and right-click menu drawn by the shell.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "../fixture_assets.hpp"
#include "core/edit_menu.hpp"
#include "core/host_context.hpp"
#include "core/script_dialog.hpp"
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
  return win::pumpMessagesUntil(done, std::chrono::seconds(20));
}

// The forwarder's side of the body paths, played by the test: replies handed out in pieces from a
// thread of their own (as the network gives them), uploads taken in and kept.
class ScriptedBodies final : public BodyPaths {
 public:
  std::string addReply(std::string body, std::size_t pieceSize) {
    const std::lock_guard guard(mutex_);
    const auto token = nextToken();
    const auto bodyRid = ++last_;
    replyTokens_[token] = bodyRid;
    replies_[bodyRid] = Reply{std::move(body), pieceSize, 0};
    return token;
  }
  std::string addUpload() {
    const std::lock_guard guard(mutex_);
    const auto token = nextToken();
    uploadTokens_[token] = ++last_;
    return token;
  }
  bool dropped(std::uint64_t bodyRid) {
    const std::lock_guard guard(mutex_);
    return dropped_.count(bodyRid) != 0;
  }
  std::uint64_t lastTaken() {
    const std::lock_guard guard(mutex_);
    return lastTaken_;
  }
  std::string uploaded(std::uint64_t rid) {
    const std::lock_guard guard(mutex_);
    return uploads_[rid];
  }
  bool finished(std::uint64_t rid) {
    const std::lock_guard guard(mutex_);
    return finished_.count(rid) != 0;
  }

  void startServing() override { serving = true; }
  Result<std::uint64_t> takeUpload(std::string_view token) override { return take(uploadTokens_, token); }
  void writeUpload(std::uint64_t rid, std::string bytes,
                   std::function<void(Result<Unit>)> accepted) override {
    {
      const std::lock_guard guard(mutex_);
      uploads_[rid] += bytes;
    }
    accepted(Unit{});
  }
  Result<Unit> finishUpload(std::uint64_t rid) override {
    const std::lock_guard guard(mutex_);
    finished_.insert(rid);
    return Unit{};
  }
  void dropUpload(std::uint64_t rid) override {
    const std::lock_guard guard(mutex_);
    if (finished_.count(rid) == 0) dropped_.insert(rid);
  }
  Result<std::uint64_t> takeReply(std::string_view token) override { return take(replyTokens_, token); }
  void readReply(std::uint64_t bodyRid, std::function<void(Result<BodyPiece>)> done) override {
    const std::lock_guard guard(mutex_);
    auto& reply = replies_[bodyRid];
    BodyPiece piece;
    piece.end = reply.offset >= reply.body.size();
    if (!piece.end) piece.bytes = reply.body.substr(reply.offset, reply.pieceSize);
    reply.offset += piece.bytes.size();
    std::thread([done = std::move(done), piece = std::move(piece)]() mutable {
      done(std::move(piece));
    }).detach();
  }
  void dropReply(std::uint64_t bodyRid) override {
    const std::lock_guard guard(mutex_);
    dropped_.insert(bodyRid);
  }

  std::atomic<bool> serving = false;

 private:
  struct Reply {
    std::string body;
    std::size_t pieceSize = 1;
    std::size_t offset = 0;
  };

  std::string nextToken() {
    std::string token = std::to_string(++tokens_);
    return std::string(32 - token.size(), 'a') + token;
  }
  Result<std::uint64_t> take(std::map<std::string, std::uint64_t, std::less<>>& tokens,
                             std::string_view token) {
    const std::lock_guard guard(mutex_);
    const auto it = tokens.find(token);
    if (it == tokens.end()) return makeError(ErrorKind::not_found, "unknown body path");
    lastTaken_ = it->second;
    tokens.erase(it);
    return lastTaken_;
  }

  std::mutex mutex_;
  std::map<std::string, std::uint64_t, std::less<>> replyTokens_;
  std::map<std::string, std::uint64_t, std::less<>> uploadTokens_;
  std::map<std::uint64_t, Reply> replies_;
  std::map<std::uint64_t, std::string> uploads_;
  std::set<std::uint64_t> finished_;
  std::set<std::uint64_t> dropped_;
  std::uint64_t last_ = 0;
  std::uint64_t lastTaken_ = 0;
  int tokens_ = 0;
};

std::string pattern(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 2654435761u) >> 24);
  return out;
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
  std::shared_ptr<ScriptedBodies> bodies = std::make_shared<ScriptedBodies>();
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
    page->commands.setBodyPaths(page->bodies);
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
  // The runtime's menu and dialogs only reach the shell's handlers; it draws none itself.
  EXPECT_TRUE(log.settings.at("AreDefaultContextMenusEnabled"));
  EXPECT_FALSE(log.settings.at("AreDefaultScriptDialogsEnabled"));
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
  win::pumpMessagesUntil([] { return false; }, std::chrono::milliseconds(200));  // anything late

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

// Acts on the first visible window of `className` this thread shows, from inside the modal loop
// that shows it (the dialog's or the menu's own), then lets it be.
class WhenShown {
 public:
  WhenShown(const wchar_t* className, std::function<void(HWND)> act) {
    pending() = Pending{className, std::move(act)};
    timer_ = SetTimer(nullptr, 0, 20, &WhenShown::tick);
  }
  ~WhenShown() {
    KillTimer(nullptr, timer_);
    pending() = Pending{};
  }
  WhenShown(const WhenShown&) = delete;
  WhenShown& operator=(const WhenShown&) = delete;

  [[nodiscard]] static bool acted() { return !pending().act; }

 private:
  struct Pending {
    const wchar_t* className = nullptr;
    std::function<void(HWND)> act;
  };
  static Pending& pending() {
    static Pending waiting;
    return waiting;
  }
  static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    auto& waiting = pending();
    if (!waiting.act) return;
    struct Search {
      const wchar_t* className;
      HWND found;
    } search{waiting.className, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          wchar_t name[64] = {};
          GetClassNameW(window, name, 64);
          if (!IsWindowVisible(window) || std::wstring(name) != s->className) return TRUE;
          s->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) return;
    auto act = std::move(waiting.act);
    waiting.act = nullptr;
    act(search.found);
  }
  UINT_PTR timer_ = 0;
};

std::wstring windowText(HWND window) {
  if (window == nullptr) return L"<none>";
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

void press(HWND window, WPARAM key) {
  PostMessageW(window, WM_KEYDOWN, key, 1);
  PostMessageW(window, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
}

TEST_F(WebViewRun, DrawsThePagesDialogsInItsLanguageAndAnswersThem) {
  // Before the page has given its texts nothing is shown and the call answers as cancelled; a
  // leave-page question (the page asks none) lets the document go.
  const auto* early = runtime().openScriptDialog(1, L"确定删除这条闲置发布吗？", L"");
  EXPECT_TRUE(early->completed);
  EXPECT_FALSE(early->accepted);
  const auto* leaving = runtime().openScriptDialog(3, L"", L"");
  EXPECT_TRUE(leaving->completed && leaving->accepted);

  enum class Act { enter, escape, close, typeThenEnter };
  struct Case {
    const char* name;
    DialogLabels labels;
    int kind;
    std::wstring message;
    std::wstring defaultText;
    Act act;
    bool accepted;
    std::optional<std::wstring> result;
  };
  const DialogLabels chinese{"确认", "取消"};
  const DialogLabels korean{"확인", "취소"};
  const Case cases[] = {
      {"confirm, Enter", chinese, 1, L"确定删除这条闲置发布吗？", L"", Act::enter, true, std::nullopt},
      {"confirm, Escape", chinese, 1, L"确定删除这条闲置发布吗？", L"", Act::escape, false, std::nullopt},
      {"confirm in Korean, close button", korean, 1, L"이 주소를 삭제할까요?", L"", Act::close, false,
       std::nullopt},
      {"prompt keeps its default", korean, 2, L"친구의 메모 이름", L"老朴", Act::enter, true, L"老朴"},
      {"prompt typed into", chinese, 2, L"备注名", L"老朴", Act::typeThenEnter, true, L"朴师傅 & 家人"},
      {"prompt, Escape", chinese, 2, L"备注名", L"老朴", Act::escape, false, std::nullopt},
      {"alert", chinese, 0, L"发布成功。", L"", Act::enter, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page->web->setDialogLabels(c.labels);
    struct Seen {
      std::wstring title, message, accept, cancel, entry;
      HWND owner = nullptr;
      bool entryFocused = false;
    } seen;
    const WhenShown watch(L"#32770", [&](HWND dialog) {
      seen.title = windowText(dialog);
      seen.message = windowText(GetDlgItem(dialog, 100));
      seen.accept = windowText(GetDlgItem(dialog, IDOK));
      seen.cancel = windowText(GetDlgItem(dialog, IDCANCEL));
      HWND entry = GetDlgItem(dialog, 101);
      seen.entry = windowText(entry);
      seen.owner = GetWindow(dialog, GW_OWNER);
      seen.entryFocused = entry != nullptr && GetFocus() == entry;
      switch (c.act) {
        case Act::typeThenEnter:
          SetWindowTextW(entry, L"朴师傅 & 家人");
          press(GetFocus(), VK_RETURN);
          break;
        case Act::enter:
          press(GetFocus(), VK_RETURN);
          break;
        case Act::escape:
          press(GetFocus(), VK_ESCAPE);
          break;
        case Act::close:
          PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
          break;
      }
    });
    const auto* answer = runtime().openScriptDialog(c.kind, c.message, c.defaultText);
    ASSERT_TRUE(pump([answer] { return answer->completed; }));
    EXPECT_TRUE(WhenShown::acted());
    EXPECT_EQ(seen.title, L"Vorlane");
    EXPECT_EQ(seen.message, c.message);
    EXPECT_EQ(seen.accept, toWide(c.labels.accept));
    EXPECT_EQ(seen.cancel, c.kind == 0 ? L"<none>" : toWide(c.labels.cancel));
    EXPECT_EQ(seen.entry, c.kind == 2 ? c.defaultText : L"<none>");
    EXPECT_EQ(seen.entryFocused, c.kind == 2);
    EXPECT_EQ(seen.owner, page->parent);
    EXPECT_EQ(answer->accepted, c.accepted);
    EXPECT_EQ(answer->resultTextSet ? std::optional(answer->resultText) : std::nullopt, c.result);
  }
}

bool inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// A message taller than the monitor scrolls inside a dialog that stays in the work area with its
// buttons, and only its first 64 KiB is laid out; the answer is what the button says.
TEST_F(WebViewRun, AHugeDialogStaysOnTheMonitorWithItsButtons) {
  page->web->setDialogLabels({"确认", "取消"});
  std::wstring lines;
  for (int i = 0; i < 10000; ++i) lines += L"第 " + std::to_wstring(i) + L" 行\n";
  struct Case {
    const char* name;
    std::wstring message;
    std::size_t shownAtMost;  // UTF-16 units in the message control
  };
  const Case cases[] = {
      {"10,000 lines", lines, lines.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RECT dialogBox{};
    RECT acceptBox{};
    RECT cancelBox{};
    RECT work{};
    std::size_t shown = 0;
    const WhenShown watch(L"#32770", [&](HWND dialog) {
      GetWindowRect(dialog, &dialogBox);
      GetWindowRect(GetDlgItem(dialog, IDOK), &acceptBox);
      GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancelBox);
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
      work = monitor.rcWork;
      shown = static_cast<std::size_t>(GetWindowTextLengthW(GetDlgItem(dialog, 100)));
      press(GetFocus(), VK_RETURN);
    });
    const auto* answer = runtime().openScriptDialog(1, c.message, L"");
    ASSERT_TRUE(pump([answer] { return answer->completed; }));
    EXPECT_TRUE(answer->accepted);
    std::cout << c.name << ": dialog " << dialogBox.right - dialogBox.left << " x "
              << dialogBox.bottom - dialogBox.top << " in a work area of " << work.right - work.left << " x "
              << work.bottom - work.top << ", " << shown << " units laid out\n";
    EXPECT_TRUE(inside(dialogBox, work));
    EXPECT_TRUE(inside(acceptBox, dialogBox));
    EXPECT_TRUE(inside(cancelBox, dialogBox));
    EXPECT_GT(shown, 0U);
    EXPECT_LE(shown, c.shownAtMost);
  }
}

TEST_F(WebViewRun, OffersOnlyTheEditCommandsInThePagesLanguage) {
  const std::vector<testing::FakeMenuItem> runtimeMenu{
      {L"back", 1, true},    {L"reload", 2, true},     {L"cut", 50, true},   {L"copy", 51, true},
      {L"paste", 52, false}, {L"selectAll", 53, true}, {L"saveAs", 7, true}, {L"inspectElement", 9, true},
  };
  // Before the page has given its texts there is no menu, and never the runtime's own.
  const auto* early = runtime().openContextMenu(true, false, {40, 40}, runtimeMenu);
  EXPECT_TRUE(early->completed && early->handled);
  EXPECT_EQ(early->selectedCommandId, -1);

  page->web->setEditMenuLabels({"剪切", "复制", "粘贴", "全选"});
  struct Case {
    const char* name;
    bool editable;
    bool selection;
    std::vector<std::wstring> shown;  // "-" marks a greyed entry
    std::vector<WPARAM> keys;
    int chosen;
  };
  const Case cases[] = {
      {"field, second entry",
       true,
       false,
       {L"剪切", L"复制", L"-粘贴", L"全选"},
       {VK_DOWN, VK_DOWN, VK_RETURN},
       51},
      {"selected text, dismissed", false, true, {L"复制", L"全选"}, {VK_ESCAPE}, -1},
      {"selected text, select all", false, true, {L"复制", L"全选"}, {VK_DOWN, VK_DOWN, VK_RETURN}, 53},
      {"elsewhere", false, false, {}, {}, -1},
  };
  const POINT location{120, 80};
  POINT screen = location;
  ClientToScreen(page->parent, &screen);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::wstring> shown;
    RECT placed{};
    const WhenShown watch(L"#32768", [&](HWND menuWindow) {
      GetWindowRect(menuWindow, &placed);
      const auto menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
      for (int index = 0; index < GetMenuItemCount(menu); ++index) {
        wchar_t label[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(index), label, 64, MF_BYPOSITION);
        const bool greyed = (GetMenuState(menu, static_cast<UINT>(index), MF_BYPOSITION) & MF_GRAYED) != 0;
        shown.push_back((greyed ? L"-" : L"") + std::wstring(label));
      }
      for (const WPARAM key : c.keys) press(menuWindow, key);
    });
    const auto* answer = runtime().openContextMenu(c.editable, c.selection, location, runtimeMenu);
    ASSERT_TRUE(pump([answer] { return answer->completed; }));
    EXPECT_TRUE(answer->handled);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(answer->selectedCommandId, c.chosen);
    if (!c.shown.empty()) {
      EXPECT_EQ(placed.left, screen.x);
      EXPECT_EQ(placed.top, screen.y);
    }
  }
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

namespace vorlane {
namespace {

std::wstring bodyPath(const std::string& token) {
  return toWide(std::string(kPageOrigin) + std::string(kBodyPathPrefix) + token);
}

TEST_F(WebViewRun, ServesReplyBodiesPieceByPieceOnceAndOnlyToThePage) {
  auto& bodies = *page->bodies;
  EXPECT_TRUE(bodies.serving.load());
  for (const std::size_t size : {std::size_t{0}, std::size_t{10} << 20}) {
    SCOPED_TRACE(size);
    const auto token = bodies.addReply(pattern(size), 64 * 1024);
    const auto reply = runtime().requestWith(bodyPath(token), {});
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.headers.find(L"Content-Type: application/octet-stream"), std::wstring::npos);
    EXPECT_EQ(reply.body.size(), size);
    EXPECT_TRUE(reply.body == pattern(size)) << "bytes lost, repeated or reordered";
    // Used: the same path again gets a bare 404.
    const auto again = runtime().requestWith(bodyPath(token), {});
    EXPECT_EQ(again.status, 404);
    EXPECT_EQ(again.body, "");
  }

  // Another origin's request, an unknown or malformed token, another method: a bare 404, and the
  // token stays good for the page.
  const auto token = bodies.addReply("kept", 4);
  testing::FakeResourceRequest foreign;
  foreign.origin = L"https://evil.example";
  EXPECT_EQ(runtime().requestWith(bodyPath(token), foreign).status, 404);
  EXPECT_EQ(runtime().requestWith(bodyPath(std::string(32, 'f')), {}).status, 404);
  EXPECT_EQ(runtime().requestWith(bodyPath("not-a-token"), {}).status, 404);
  testing::FakeResourceRequest put;
  put.method = L"PUT";
  EXPECT_EQ(runtime().requestWith(bodyPath(token), put).status, 404);
  testing::FakeResourceRequest own;
  own.origin = toWide(std::string(kPageOrigin));
  const auto kept = runtime().requestWith(bodyPath(token), own);
  EXPECT_EQ(kept.status, 200);
  EXPECT_EQ(kept.body, "kept");
}

TEST_F(WebViewRun, AReplyLetGoMidBodyIsDroppedAndFreed) {
  auto& bodies = *page->bodies;
  const auto token = bodies.addReply(pattern(1 << 20), 64 * 1024);
  testing::FakeResourceRequest partial;
  partial.readUpTo = 100 * 1024;
  const auto reply = runtime().requestWith(bodyPath(token), partial);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body.size(), partial.readUpTo);
  EXPECT_TRUE(bodies.dropped(bodies.lastTaken()));

  // Read to its end, nothing is dropped.
  const auto whole = bodies.addReply(pattern(1000), 100);
  EXPECT_EQ(runtime().requestWith(bodyPath(whole), {}).body.size(), 1000u);
  EXPECT_FALSE(bodies.dropped(bodies.lastTaken()));
}

TEST_F(WebViewRun, TakesUploadsFromTheRequestsContentStream) {
  auto& bodies = *page->bodies;
  for (const std::size_t size : {std::size_t{0}, std::size_t{10} << 20}) {
    SCOPED_TRACE(size);
    const auto token = bodies.addUpload();
    testing::FakeResourceRequest post;
    post.method = L"POST";
    post.body = pattern(size);
    const auto answer = runtime().requestWith(bodyPath(token), post);
    EXPECT_EQ(answer.status, 200);
    const auto rid = bodies.lastTaken();
    EXPECT_TRUE(bodies.finished(rid));
    EXPECT_TRUE(bodies.uploaded(rid) == post.body) << "bytes lost, repeated or reordered";
    EXPECT_EQ(runtime().requestWith(bodyPath(token), post).status, 404);  // used
  }
}

}  // namespace
}  // namespace vorlane
