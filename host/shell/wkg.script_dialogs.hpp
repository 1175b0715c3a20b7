#pragma once

#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "core/script_dialog.hpp"
#include "gtk.objects.hpp"
#include "gtk.script_dialog.hpp"

namespace vorlane::shell {

// The page's alert, confirm and prompt, drawn by the host as its own modal dialog on the
// view's window, titled `title`, with the buttons the page named. The page's script waits
// while the main loop runs on; one still open when this goes is closed as cancelled.
// Before the page has given the labels (and for a leave-page question) WebKit draws its own.
class ScriptDialogs {
 public:
  ScriptDialogs(WebKitWebView* view, std::string title);
  ~ScriptDialogs();
  ScriptDialogs(const ScriptDialogs&) = delete;
  ScriptDialogs& operator=(const ScriptDialogs&) = delete;

  void setLabels(DialogLabels labels) { labels_ = std::move(labels); }

 private:
  static gboolean onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static void answer(WebKitScriptDialog* dialog, ScriptDialogKind kind, bool accepted, std::string entryText);
  static gboolean onRefused(gpointer self);
  // Answers a prompt that was not shown as cancelled, if one waits.
  void answerRefused();

  WebKitWebView* view_;  // owns this through its WebView
  std::string title_;
  std::optional<DialogLabels> labels_;
  std::unique_ptr<ScriptDialogWindow> shown_;
  std::shared_ptr<WebKitScriptDialog> refused_;  // a prompt not shown, until answered
  guint refusal_ = 0;                            // the idle source that answers it
  SignalConnection signal_;
};

}  // namespace vorlane::shell
