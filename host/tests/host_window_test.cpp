// The real host under Xvfb, driven by WebKitWebDriver through its automation variant.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/scope.hpp"
#include "webdriver_client.hpp"
#include "x11_windows.hpp"

namespace vorlane::testing {
namespace {

constexpr const char* kTitle = "Vorlane · 沃岚";
constexpr const char* kProductName = "Vorlane";  // the title of the host's own dialogs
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

// The resident memory of the host's own process (the window, its drop-downs and dialogs), in KiB;
// -1 when it is not found.
long hostResidentKiB() {
  std::error_code error;
  const auto host = std::filesystem::canonical(VORLANE_AUTOMATION_HOST, error);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", error);
    if (error || exe != host) continue;
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
  }
  return -1;
}

// The X screen's size, as xdpyinfo reports it.
std::optional<std::pair<int, int>> screenSize() {
  FILE* pipe = popen(
      "xdpyinfo 2>/dev/null | sed -n 's/.*dimensions: *\\([0-9]*\\)x\\([0-9]*\\) pixels.*/\\1 \\2/p'", "r");
  if (pipe == nullptr) return std::nullopt;
  int width = 0;
  int height = 0;
  const bool read = fscanf(pipe, "%d %d", &width, &height) == 2;
  pclose(pipe);
  if (!read) return std::nullopt;
  return std::pair{width, height};
}

class HostWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A private data folder, inherited by the driver and the host it starts.
    home_ = std::filesystem::temp_directory_path() / ("vorlane-host-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(home_);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
    setenv("VORLANE_TEST_SCRIPT_DIALOGS", dialogRecord().c_str(), 1);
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

  static std::filesystem::path dialogRecord() { return home_ / "script-dialogs.jsonl"; }

  // What the host's last dialog showed, as the automation build records it from its widgets.
  static Json lastDialog() {
    std::ifstream in(dialogRecord());
    std::string line, last;
    while (std::getline(in, line)) {
      if (!line.empty()) last = line;
    }
    return last.empty() ? Json() : Json::parse(last);
  }

  // Starts `call` (such as "window.confirm('…')") from a timer, so the driver's script is done
  // before the page waits on the dialog; the driver cannot act while a page dialog is open.
  static void openFromPage(const std::string& call) {
    session_->execute(
        "window.__dialogAnswer = undefined; setTimeout(() => { window.__dialogAnswer = {value: " + call +
        "}; }, 0); return true;");
  }

  // Waits for the host's dialog, presses `key` in it and gives what the page's call returned
  // ({"value": …}; the driver gives an alert's undefined as null). `shot` names a screenshot.
  static Json answerWith(const std::string& key, const std::string& shot = "") {
    EXPECT_TRUE(pollUntil([] { return findTopLevel(kProductName).has_value(); }, kPatience));
    if (!shot.empty()) keepScreenshot(shot);
    EXPECT_TRUE(pressKey(kProductName, key));
    EXPECT_TRUE(pollUntil([] { return !findTopLevel(kProductName); }, kPatience))
        << "still open after " << key;
    Json answer;
    EXPECT_TRUE(pollUntil(
        [&answer] {
          answer = session_->execute("return window.__dialogAnswer ?? null;");
          return !answer.is_null();
        },
        kPatience));
    return answer;
  }

  // Reloads the page with a stored locale and theme, as after a restart with those choices.
  static void reloadWith(const std::string& locale, const std::string& theme) {
    session_->execute("localStorage.setItem('vorlane.locale', " + Json(locale).dump() +
                      "); localStorage.setItem('vorlane.theme', " + Json(theme).dump() +
                      "); location.reload(); return true;");
    ASSERT_TRUE(pollUntil(
        [&locale] {
          try {
            return session_->execute("return document.documentElement.lang;") == locale;
          } catch (...) {
            return false;  // between two documents
          }
        },
        kPatience));
    waitForPage();
  }

  // With VORLANE_TEST_SHOTS naming a folder, keeps the screen there for a person to look at.
  static void keepScreenshot(const std::string& name) {
    const char* folder = std::getenv("VORLANE_TEST_SHOTS");
    if (folder == nullptr || *folder == '\0') return;
    std::this_thread::sleep_for(std::chrono::seconds(3));  // drawn, not only mapped
    const auto file = std::filesystem::path(folder) / (name + ".png");
    EXPECT_EQ(std::system(("import -window root '" + file.string() + "'").c_str()), 0) << file;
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

TEST_F(HostWindowTest, ConfirmAndPromptAreTheHostsOwnDialogsInTheInterfacesLanguage) {
  waitForPage();
  reloadWith("zh-Hans", "light");
  const auto main = findTopLevel(kTitle);
  ASSERT_TRUE(main);

  openFromPage("window.confirm('确定删除该帖子吗？')");
  EXPECT_EQ(answerWith("Escape", "confirm-zh"), Json({{"value", false}}));
  EXPECT_EQ(lastDialog(), Json({{"title", kProductName},
                                {"message", "确定删除该帖子吗？"},
                                {"entry", nullptr},
                                {"buttons", {"取消", "确认"}},
                                {"default", "确认"},
                                {"modal", true},
                                {"parent", kTitle}}));

  // On the main window, modal, for the window system too.
  openFromPage("window.confirm('确定删除该帖子吗？')");
  std::optional<TopLevel> dialog;
  ASSERT_TRUE(pollUntil([&dialog] { return (dialog = findTopLevel(kProductName)).has_value(); }, kPatience));
  EXPECT_EQ(dialog->transientFor, main->id);
  EXPECT_TRUE(dialog->modal);
  EXPECT_EQ(answerWith("Return"), Json({{"value", true}}));

  // The friend alias: the field holds the current alias; Enter keeps it, Escape gives null,
  // and an emptied field is an empty answer (the alias is removed), not a cancel.
  const std::string alias = "window.prompt('请输入好友备注，留空可删除备注。', '老朴')";
  openFromPage(alias);
  EXPECT_EQ(answerWith("Return", "prompt-zh"), Json({{"value", "老朴"}}));
  EXPECT_EQ(lastDialog()["entry"], "老朴");
  EXPECT_EQ(lastDialog()["buttons"], Json({"取消", "确认"}));
  openFromPage(alias);
  EXPECT_EQ(answerWith("Escape"), Json({{"value", nullptr}}));
  openFromPage(alias);
  ASSERT_TRUE(pollUntil([] { return findTopLevel(kProductName).has_value(); }, kPatience));
  ASSERT_TRUE(pressKey(kProductName, "BackSpace"));  // the default text starts selected
  EXPECT_EQ(answerWith("Return"), Json({{"value", ""}}));

  // Korean after a switch, and an alert with its one button.
  reloadWith("ko", "dark");
  openFromPage("window.confirm('이 게시물을 삭제할까요?')");
  EXPECT_EQ(answerWith("Escape", "confirm-ko-dark"), Json({{"value", false}}));
  EXPECT_EQ(lastDialog()["buttons"], Json({"취소", "확인"}));
  EXPECT_EQ(lastDialog()["default"], "확인");
  openFromPage("window.alert('알림')");
  EXPECT_EQ(answerWith("Return"), Json({{"value", nullptr}}));  // undefined, as the driver gives it
  EXPECT_EQ(lastDialog()["buttons"], Json({"확인"}));
}

TEST_F(HostWindowTest, SelectDropDownsFollowThePagesThemeAndChooseByKeyboard) {
  waitForPage();
  const auto main = findTopLevel(kTitle);
  ASSERT_TRUE(main);
  for (const std::string theme : {"dark", "light"}) {
    reloadWith("zh-Hans", theme);
    const auto box = session_->execute(
        "const select = document.createElement('select');"
        "select.id = 'probe-select';"
        "select.style.cssText = 'position:fixed;left:40px;top:40px;z-index:9999;font-size:15px';"
        "for (const name of ['选择分类', '数码电器', '电饭煲', '生活用品']) select.add(new Option(name));"
        "select.addEventListener('change', () => { window.__chosen = select.value; });"
        "document.body.append(select);"
        "const r = select.getBoundingClientRect(); return {x: r.x, y: r.y, w: r.width, h: r.height};");
    ASSERT_TRUE(clickAt(main->x + box["x"].get<int>() + box["w"].get<int>() / 2,
                        main->y + box["y"].get<int>() + box["h"].get<int>() / 2));
    std::vector<ScreenRect> popups;
    ASSERT_TRUE(pollUntil([&popups] { return !(popups = shownPopups()).empty(); }, kPatience)) << theme;
    keepScreenshot("select-" + theme);
    // The middle of the drop-down: its rows, clear of the frame and shadow.
    const auto& popup = popups.front();
    const auto luminance = meanLuminance(
        {popup.x + popup.width / 4, popup.y + popup.height / 4, popup.width / 2, popup.height / 2});
    ASSERT_TRUE(luminance);
    if (theme == "dark") {
      EXPECT_LT(*luminance, 90) << "a light drop-down on the dark page";
    } else {
      EXPECT_GT(*luminance, 170) << "a dark drop-down on the light page";
    }
    // The drop-down holds the keyboard: two rows down and Enter choose 电饭煲; Escape chooses nothing.
    const auto keys = theme == "dark" ? std::vector<std::string>{"Down", "Down", "Return"}
                                      : std::vector<std::string>{"Down", "Escape"};
    for (const auto& key : keys) ASSERT_TRUE(pressKey("", key));
    ASSERT_TRUE(pollUntil([] { return shownPopups().empty(); }, kPatience));
    const auto chosen = session_->execute(
        "return {value: document.getElementById('probe-select').value, changed: window.__chosen ?? null};");
    if (theme == "dark") {
      EXPECT_EQ(chosen, Json({{"value", "电饭煲"}, {"changed", "电饭煲"}}));
    } else {
      EXPECT_EQ(chosen, Json({{"value", "选择分类"}, {"changed", nullptr}}));
    }
  }
}

TEST_F(HostWindowTest, ShortTooltipsStayOnOneLine) {
  waitForPage();
  const auto main = findTopLevel(kTitle);
  ASSERT_TRUE(main);
  const auto box = session_->execute(
      "const b = document.createElement('button'); b.textContent = '★'; b.title = '收藏';"
      "b.style.cssText = 'position:fixed;left:300px;top:300px;z-index:9999;width:40px;height:40px';"
      "document.body.append(b); const r = b.getBoundingClientRect(); return {x: r.x, y: r.y};");
  const int x = main->x + box["x"].get<int>();
  const int y = main->y + box["y"].get<int>();
  ASSERT_TRUE(pointTo(x + 10, y + 10));
  ASSERT_TRUE(pointTo(x + 14, y + 14));  // a pointer at rest over the button
  std::vector<ScreenRect> tips;
  ASSERT_TRUE(pollUntil([&tips] { return !(tips = shownPopups()).empty(); }, kPatience));
  keepScreenshot("tooltip");
  // One character a line would make it taller than wide.
  EXPECT_GT(tips.front().width, tips.front().height * 3 / 2)
      << tips.front().width << " x " << tips.front().height;
  ASSERT_TRUE(pointTo(main->x + 5, main->y + main->height - 5));
}

// Each opening of a long drop-down used to keep its rows (about 15 MB for 2,000 options): the
// host's memory after twenty openings stays close to what it was after the first few.
TEST_F(HostWindowTest, ALongDropDownGivesItsRowsBackWhenItCloses) {
  waitForPage();
  reloadWith("zh-Hans", "light");
  const auto main = findTopLevel(kTitle);
  ASSERT_TRUE(main);
  const auto box = session_->execute(
      "const select = document.createElement('select');"
      "select.id = 'long-select';"
      "select.style.cssText = 'position:fixed;left:40px;top:40px;z-index:9999;font-size:15px';"
      "for (let i = 0; i < 2000; i++) select.add(new Option('选项 ' + i + ' · 옵션 ' + i));"
      "select.addEventListener('change', () => { window.__chosen = select.value; });"
      "document.body.append(select);"
      "const r = select.getBoundingClientRect(); return {x: r.x, y: r.y, w: r.width, h: r.height};");
  const int x = main->x + box["x"].get<int>() + box["w"].get<int>() / 2;
  const int y = main->y + box["y"].get<int>() + box["h"].get<int>() / 2;
  std::vector<long> resident;
  for (int opening = 1; opening <= 20; ++opening) {
    ASSERT_TRUE(clickAt(x, y));
    ASSERT_TRUE(pollUntil([] { return !shownPopups().empty(); }, kPatience)) << "opening " << opening;
    if (opening == 1) keepScreenshot("select-long");
    // The last opening chooses: the list still holds the keyboard, from the selected row on.
    const auto keys = opening == 20 ? std::vector<std::string>{"Down", "Down", "Down", "Return"}
                                    : std::vector<std::string>{"Escape"};
    for (const auto& key : keys) ASSERT_TRUE(pressKey("", key));
    ASSERT_TRUE(pollUntil([] { return shownPopups().empty(); }, kPatience)) << "opening " << opening;
    resident.push_back(hostResidentKiB());
    ASSERT_GT(resident.back(), 0);
  }
  std::cout << "host resident memory after openings 1, 3, 10, 20 of a 2,000-option drop-down: "
            << resident[0] / 1024 << ", " << resident[2] / 1024 << ", " << resident[9] / 1024 << ", "
            << resident[19] / 1024 << " MiB\n";
  EXPECT_LT(resident[19] - resident[2], 32 * 1024) << "KiB kept over seventeen openings";
  EXPECT_EQ(session_->execute("return window.__chosen ?? null;"), "选项 3 · 옵션 3");
}

// A message taller than the screen is shown in a scrolled area with the buttons on screen, and
// only its first 64 KiB is laid out; the answer is what the buttons say.
TEST_F(HostWindowTest, AHugeDialogStaysOnTheScreenWithItsButtons) {
  waitForPage();
  reloadWith("zh-Hans", "light");
  const auto screen = screenSize();
  ASSERT_TRUE(screen);
  openFromPage("window.confirm(Array.from({length: 10000}, (_, i) => '第 ' + i + ' 行').join('\\n'))");
  std::optional<TopLevel> dialog;
  ASSERT_TRUE(pollUntil([&dialog] { return (dialog = findTopLevel(kProductName)).has_value(); }, kPatience));
  keepScreenshot("confirm-10000-lines");
  std::cout << "dialog of a 10,000-line confirm: " << dialog->width << " x " << dialog->height << " at "
            << dialog->x << ", " << dialog->y << " on a " << screen->first << " x " << screen->second
            << " screen\n";
  EXPECT_GE(dialog->x, 0);
  EXPECT_GE(dialog->y, 0);
  EXPECT_LE(dialog->x + dialog->width, screen->first);
  EXPECT_LE(dialog->y + dialog->height, screen->second);
  EXPECT_EQ(answerWith("Return"), Json({{"value", true}}));
  EXPECT_EQ(lastDialog()["buttons"], Json({"取消", "确认"}));

  const auto started = std::chrono::steady_clock::now();
  openFromPage("window.confirm('长'.repeat(1 << 20))");
  EXPECT_EQ(answerWith("Escape"), Json({{"value", false}}));
  std::cout << "a 1 MiB-character confirm shown and answered in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     started)
                   .count()
            << " ms\n";
  const auto message = lastDialog()["message"].get<std::string>();
  EXPECT_EQ(message.size(), 64 * 1024 / 3 * 3 + 3);
  EXPECT_TRUE(message.ends_with("\u2026"));
}

// The field holds 65,534 bytes; a longer default would come back cut as if typed, so that prompt
// is not shown and answers as cancelled. One that fits comes back whole.
TEST_F(HostWindowTest, APromptWhoseDefaultTheFieldWouldCutAnswersAsCancelled) {
  waitForPage();
  reloadWith("zh-Hans", "light");
  struct Case {
    const char* fill;
    Json answer;  // what the page gets on Enter: the length of the text, or null
  };
  const Case cases[] = {
      {"'x'.repeat(65534)", 65534},
      {"'x'.repeat(70000)", nullptr},
      {"'老'.repeat(30000)", nullptr},  // 90,000 bytes
  };
  for (const auto& c : cases) {
    session_->execute(
        "window.__dialogAnswer = undefined; setTimeout(() => { const offered = " + std::string(c.fill) +
        "; const got = window.prompt('请输入好友备注', offered);"
        " window.__dialogAnswer = {value: got === null ? null : got.length, whole: got === null || got === "
        "offered}; }, 0); return true;");
    // The driver dismisses a page dialog that is open when it runs a script: the page is read
    // only once the driver sees none open.
    Json answer;
    ASSERT_TRUE(pollUntil(
        [&answer] {
          if (findTopLevel(kProductName)) {
            pressKey(kProductName, "Return");
            return false;
          }
          if (session_->command("GET", "/alert/text").is_string()) return false;  // not drawn yet
          answer = session_->execute("return window.__dialogAnswer ?? null;");
          return !answer.is_null();
        },
        kPatience))
        << c.fill;
    EXPECT_EQ(answer, Json({{"value", c.answer}, {"whole", true}})) << c.fill;
  }
}

// Labels that would show an empty or cut button are refused; the buttons keep the earlier ones.
TEST_F(HostWindowTest, LabelsThatShowNothingAreRefusedAndTheEarlierOnesStay) {
  waitForPage();
  reloadWith("ko", "light");
  for (const std::string& bad : {std::string("\n\n"), std::string("\r"), std::string("\u200b"),
                                std::string("\u3000"), std::string("A\0B", 3), std::string(1 << 20, 'x')}) {
    const auto dialogLabels = invoke("window_dialog_labels", {{"accept", bad}, {"cancel", "취소"}});
    EXPECT_TRUE(dialogLabels.contains("error")) << Json(bad).dump().substr(0, 40);
    const auto menuLabels =
        invoke("window_edit_menu_labels",
               {{"cut", "잘라내기"}, {"copy", bad}, {"paste", "붙여넣기"}, {"selectAll", "모두 선택"}});
    EXPECT_TRUE(menuLabels.contains("error")) << Json(bad).dump().substr(0, 40);
  }
  openFromPage("window.confirm('이 게시물을 삭제할까요?')");
  EXPECT_EQ(answerWith("Escape"), Json({{"value", false}}));
  EXPECT_EQ(lastDialog()["buttons"], Json({"취소", "확인"}));
}

// The page may set its theme as often as it likes: the same theme again costs nothing, and quick
// changes end on the last one; the bridge answers all along.
TEST_F(HostWindowTest, ThemeCallsAreFreeWhenNothingChangesAndQuickChangesEndOnTheLast) {
  waitForPage();
  reloadWith("zh-Hans", "light");
  // A hang check, not a speed target: the calls used to take 107 ms each.
  const auto calls = [](const std::string& themes) {
    return session_->executeAsync(
        "const done = arguments[arguments.length - 1]; const start = performance.now();"
        "const themes = " +
        themes +
        ";"
        "const calls = themes.map(theme => window.__VORLANE_HOST__.invoke('window_theme', {theme}));"
        "const late = new Promise(resolve => setTimeout(() => resolve('late'), 20000));"
        "Promise.race([Promise.all(calls).then(answers => answers.every(a => a === null) ? 'answered' : "
        "'odd'), late]).then(how => done({how, ms: Math.round(performance.now() - start)}), e => done({how: "
        "e.message}));");
  };
  const auto same = calls("Array.from({length: 1000}, () => 'light')");
  std::cout << "1,000 calls with the current theme: " << same.dump() << "\n";
  EXPECT_EQ(same["how"], "answered");
  const auto flips = calls("Array.from({length: 201}, (_, i) => i % 2 ? 'light' : 'dark')");
  std::cout << "201 alternating calls: " << flips.dump() << "\n";
  EXPECT_EQ(flips["how"], "answered");
  EXPECT_EQ(invoke("window_toggle_maximize", Json::object()), Json({{"ok", nullptr}}));
  EXPECT_EQ(invoke("window_toggle_maximize", Json::object()), Json({{"ok", nullptr}}));

  // The last was dark: the host's own dialog is drawn dark.
  openFromPage("window.alert('已保存')");
  std::optional<TopLevel> dialog;
  ASSERT_TRUE(pollUntil([&dialog] { return (dialog = findTopLevel(kProductName)).has_value(); }, kPatience));
  std::optional<double> luminance;
  ASSERT_TRUE(pollUntil(
      [&] {
        luminance = meanLuminance({dialog->x + dialog->width / 4, dialog->y + dialog->height / 4,
                                   dialog->width / 2, dialog->height / 2});
        return luminance && *luminance < 90;
      },
      std::chrono::seconds(10)))
      << "a light dialog after the last call asked for dark: " << luminance.value_or(-1);
  EXPECT_EQ(answerWith("Return"), Json({{"value", nullptr}}));
  EXPECT_EQ(invoke("window_theme", {{"theme", "light"}}), Json({{"ok", nullptr}}));
}

// Above 16 MiB another program's paste hangs or gets nothing: such a copy is refused and the
// clipboard keeps what it held.
TEST_F(HostWindowTest, ClipboardRefusesATextTooLargeToPaste) {
  waitForPage();
  const auto copy = [](const std::string& text) {
    return session_->executeAsync(
        "const done = arguments[arguments.length - 1]; const text = " + text +
        ";"
        "window.__VORLANE_HOST__.invoke('clipboard_write_text', {text}).then(v => done({ok: v}), e => "
        "done({error: e.message}));");
  };
  ASSERT_EQ(copy("'链接 https://example.com/i/2'"), Json({{"ok", nullptr}}));
  EXPECT_EQ(copy("'x'.repeat(16 * 1024 * 1024 + 1)"),
            Json({{"error", "text too large for the clipboard (more than 16 MiB)"}}));
  EXPECT_EQ(pasteElsewhere(), "链接 https://example.com/i/2");
  // Below the cap, a large copy still reaches another program whole.
  ASSERT_EQ(copy("'x'.repeat(8 * 1024 * 1024)"), Json({{"ok", nullptr}}));
  const auto started = std::chrono::steady_clock::now();
  const auto pasted = pasteElsewhere();
  std::cout << "an 8 MiB paste took "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     started)
                   .count()
            << " ms\n";
  ASSERT_TRUE(pasted.has_value()) << "nothing pasted within 10 s";
  EXPECT_EQ(pasted->size(), std::size_t{8} << 20);
  EXPECT_EQ(pasted->find_first_not_of('x'), std::string::npos);
}

}  // namespace
}  // namespace vorlane::testing
