#pragma once

#include <windows.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/command.hpp"
#include "core/dispatcher.hpp"
#include "core/edit_menu.hpp"
#include "core/host_context.hpp"
#include "core/script_dialog.hpp"
#include "core/window_theme.hpp"
#include "win.shell_log.hpp"
#include "wv2.com.hpp"
#include "wv2.hpp"
#include "wv2.runtime.hpp"

namespace vorlane::shell {

struct WebViewOptions {
  const HostContext* host;
  const CommandTable* commands;
  const CommandTable* windowCommands;
  std::filesystem::path dataDir;  // the runtime's user-data folder
  bool devTools = false;
  // How long a page the runtime reports unresponsive gets to answer before it is loaded again.
  std::chrono::milliseconds unresponsiveGrace = std::chrono::seconds(10);
};

// What the web view tells its window.
struct WebViewEvents {
  // The runtime could not be started, or the first page not loaded (also when starting it again
  // after its browser process ended fails).
  std::function<void(const StartFailure&)> startFailed;
  // The page kept failing and the user chose to quit.
  std::function<void()> quit;
};

// Three process failures within a minute: the page keeps failing and reloading is no help.
class FailureBudget {
 public:
  // Counts a failure at `now`; false once it is the third within the last minute.
  bool allows(std::chrono::steady_clock::time_point now);
  void reset() { failures_.clear(); }

 private:
  std::deque<std::chrono::steady_clock::time_point> failures_;
};

// WebView2 in a parent window: the page from the asset table on the page origin, the host
// scripts, the bridge over the web message channel, and the navigation policy.
class WebView {
 public:
  // Starts the runtime; the page loads once it has answered. `events.startFailed` hears why it
  // could not (possibly before this returns).
  static std::unique_ptr<WebView> start(HWND parent, const RuntimeInstall& runtime,
                                        const WebViewOptions& options, WebViewEvents events);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  void resize(RECT bounds);
  // The window has moved: the runtime places its own popups from it.
  void parentMoved();
  // Gives the keyboard to the page (the window itself has no use for it).
  void focus();
  [[nodiscard]] bool loaded() const { return loaded_; }
  void setEditMenuLabels(EditMenuLabels labels) { editLabels_ = std::move(labels); }
  void setDialogLabels(DialogLabels labels) { dialogLabels_ = std::move(labels); }
  void setTheme(WindowTheme theme) { theme_ = theme; }
  // The page's last dialog texts, which say what language it speaks.
  [[nodiscard]] const std::optional<DialogLabels>& dialogLabels() const { return dialogLabels_; }

 private:
  WebView(HWND parent, const RuntimeInstall& runtime, const WebViewOptions& options, WebViewEvents events);
  void startRuntime();
  HRESULT onEnvironment(HRESULT result, wv2::ICoreWebView2Environment* environment);
  HRESULT onController(HRESULT result, wv2::ICoreWebView2Controller* controller);
  void configure();
  void addScripts(std::size_t next);
  HRESULT serve(wv2::ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT onMessage(wv2::ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT onNavigation(wv2::ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT onNewWindow(wv2::ICoreWebView2NewWindowRequestedEventArgs* args);
  // win.page_prompts.cpp: the page's dialogs and the right-click menu, drawn by us.
  HRESULT onScriptDialog(wv2::ICoreWebView2ScriptDialogOpeningEventArgs* args);
  HRESULT onContextMenu(wv2::ICoreWebView2ContextMenuRequestedEventArgs* args);
  void fail(StartStep step, HRESULT code);
  // win.web_view_recovery.cpp: the runtime's processes failing, and what brings the page back.
  enum class Recovery { reload, restartRuntime };
  HRESULT onProcessFailed(wv2::ICoreWebView2ProcessFailedEventArgs* args);
  HRESULT onPageLoaded(wv2::ICoreWebView2NavigationCompletedEventArgs* args);
  void recover(Recovery recovery);
  void watchUnresponsive();
  void reloadPage();
  void restartRuntime();

  HWND parent_;
  const HostContext& host_;
  const CommandTable* commands_;
  RuntimeInstall runtime_;
  WebViewOptions options_;
  Dispatcher dispatcher_;
  WebViewEvents events_;
  wv2::ComPtr<wv2::ICoreWebView2Environment> environment_;
  wv2::ComPtr<wv2::ICoreWebView2Controller> controller_;
  wv2::ComPtr<wv2::ICoreWebView2> view_;
  // Replies check it before they reach the page: a view that has gone drops them.
  std::shared_ptr<wv2::ComPtr<wv2::ICoreWebView2>> replyTarget_;
  std::optional<RECT> bounds_;
  std::optional<EditMenuLabels> editLabels_;
  std::optional<DialogLabels> dialogLabels_;
  WindowTheme theme_ = WindowTheme::system;
  bool loaded_ = false;
  log::Stopwatch sinceStart_;  // of the runtime, for the log
  bool pageShown_ = false;     // the page has loaded since the runtime started
  bool retried_ = false;       // environment creation is tried twice per start
  bool probing_ = false;       // waiting to hear whether an unresponsive page answers
  bool recovering_ = false;    // a recovery is posted or its dialog is up
  FailureBudget failures_;
  // Callbacks may come after we are gone; they check this first.
  std::shared_ptr<WebView*> self_;
};

// "https://vorlane.localhost/assets/x.js?v=1#top" -> "/assets/x.js".
[[nodiscard]] std::string requestPath(std::string_view url);

}  // namespace vorlane::shell
