#pragma once

#include <webkit/webkit.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/command.hpp"
#include "core/edit_menu.hpp"
#include "core/host_context.hpp"
#include "core/log.hpp"
#include "core/page_recovery.hpp"
#include "core/script_dialog.hpp"
#include "gtk.objects.hpp"
#include "gtk.script_dialog.hpp"
#include "wkg.bridge.hpp"
#include "wkg.option_menu.hpp"
#include "wkg.script_dialogs.hpp"

namespace vorlane::shell {

struct WebViewOptions {
  const HostContext* host;
  const CommandTable* commands;
  const CommandTable* windowCommands;
  std::filesystem::path dataDir;  // local storage and the like
  std::filesystem::path cacheDir;
  // The page kept failing and the person chose to quit.
  std::function<void()> onGiveUp;
};

// The page's web view: app scheme, host scripts, bridge and navigation policy. When the page's
// process goes (crash, kill, memory limit) the page is loaded again from its start, until
// PageRecovery says to ask the person.
class WebView {
 public:
  explicit WebView(const WebViewOptions& options);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  [[nodiscard]] GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
  void load();
  // Texts of the right-click menu; until the page gives them there is no menu.
  void setEditMenuLabels(EditMenuLabels labels) {
    language_ = languageOfPageText(labels.copy + labels.paste);
    editLabels_ = std::move(labels);
  }
  // Buttons of the page's alert, confirm and prompt, which the host draws once it has them.
  void setDialogLabels(DialogLabels labels) {
    language_ = languageOfPageText(labels.accept + labels.cancel);
    dialogs_->setLabels(std::move(labels));
  }

 private:
  static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static gboolean onContextMenu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                                gpointer self);
  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void onProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                  gpointer self);
  void askPerson();
  void personAnswered(bool retry);

  const HostContext& host_;
  std::function<void()> onGiveUp_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitNetworkSession> session_;
  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitWebView> view_;
  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<ScriptDialogs> dialogs_;
  std::unique_ptr<OptionMenus> optionMenus_;
  SignalConnection policy_;
  SignalConnection contextMenu_;
  SignalConnection loadChanged_;
  SignalConnection processTerminated_;
  std::optional<EditMenuLabels> editLabels_;
  HostLanguage language_;
  PageRecovery recovery_;
  log::Stopwatch loading_;
  bool loadedOnce_ = false;
  bool reloading_ = false;
  bool closing_ = false;
  std::unique_ptr<ScriptDialogWindow> failureDialog_;
};

}  // namespace vorlane::shell
