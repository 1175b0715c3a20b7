#pragma once

#include <webkit/webkit.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "core/command.hpp"
#include "core/edit_menu.hpp"
#include "core/host_context.hpp"
#include "core/script_dialog.hpp"
#include "gtk.objects.hpp"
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
};

// The page's web view: app scheme, host scripts, bridge and navigation policy.
class WebView {
 public:
  explicit WebView(const WebViewOptions& options);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  [[nodiscard]] GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
  void load();
  // Texts of the right-click menu; until the page gives them there is no menu.
  void setEditMenuLabels(EditMenuLabels labels) { editLabels_ = std::move(labels); }
  // Buttons of the page's alert, confirm and prompt, which the host draws once it has them.
  void setDialogLabels(DialogLabels labels) { dialogs_->setLabels(std::move(labels)); }

 private:
  static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static gboolean onContextMenu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                                gpointer self);

  const HostContext& host_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitNetworkSession> session_;
  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitWebView> view_;
  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<ScriptDialogs> dialogs_;
  std::unique_ptr<OptionMenus> optionMenus_;
  SignalConnection policy_;
  SignalConnection contextMenu_;
  std::optional<EditMenuLabels> editLabels_;
};

}  // namespace vorlane::shell
