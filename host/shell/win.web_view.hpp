#pragma once

#include <windows.h>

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
};

// WebView2 in a parent window: the page from the asset table on the page origin, the host
// scripts, the bridge over the web message channel, and the navigation policy.
class WebView {
 public:
  // Starts the runtime; the page loads once it has answered. `onFailed` hears why it could not.
  static Result<std::unique_ptr<WebView>> start(HWND parent, const RuntimeInstall& runtime,
                                                const WebViewOptions& options,
                                                std::function<void(const std::string&)> onFailed);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  void resize(RECT bounds);
  // Gives the keyboard to the page (the window itself has no use for it).
  void focus();
  [[nodiscard]] bool loaded() const { return loaded_; }
  void setEditMenuLabels(EditMenuLabels labels) { editLabels_ = std::move(labels); }
  void setDialogLabels(DialogLabels labels) { dialogLabels_ = std::move(labels); }
  void setTheme(WindowTheme theme) { theme_ = theme; }

 private:
  WebView(HWND parent, const WebViewOptions& options, std::function<void(const std::string&)> onFailed);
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
  void fail(const std::string& why);

  HWND parent_;
  const HostContext& host_;
  const CommandTable* commands_;
  WebViewOptions options_;
  Dispatcher dispatcher_;
  std::function<void(const std::string&)> onFailed_;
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
  // Callbacks may come after we are gone; they check this first.
  std::shared_ptr<WebView*> self_;
};

// "https://vorlane.localhost/assets/x.js?v=1#top" -> "/assets/x.js".
[[nodiscard]] std::string requestPath(std::string_view url);

}  // namespace vorlane::shell
