#include "wkg.script_dialogs.hpp"

#include <cstring>
#include <utility>

#include "wkg.automation.hpp"

namespace vorlane::shell {
namespace {

std::optional<ScriptDialogKind> kindOf(WebKitScriptDialog* dialog) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      return ScriptDialogKind::alert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      return ScriptDialogKind::confirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return ScriptDialogKind::prompt;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      break;
  }
  return std::nullopt;
}

}  // namespace

ScriptDialogs::ScriptDialogs(WebKitWebView* view, std::string title)
    : view_(view),
      title_(std::move(title)),
      signal_(view, "script-dialog", G_CALLBACK(onScriptDialog), this) {}

ScriptDialogs::~ScriptDialogs() {
  signal_.disconnect();
  shown_.reset();  // answers an open dialog while the view still exists
  answerRefused();
}

void ScriptDialogs::answerRefused() {
  if (refusal_ != 0) g_source_remove(std::exchange(refusal_, 0));
  if (auto refused = std::move(refused_)) answer(refused.get(), ScriptDialogKind::prompt, false, {});
}

gboolean ScriptDialogs::onRefused(gpointer self) {
  auto* dialogs = static_cast<ScriptDialogs*>(self);
  dialogs->refusal_ = 0;
  dialogs->answerRefused();
  return G_SOURCE_REMOVE;
}

gboolean ScriptDialogs::onScriptDialog(WebKitWebView* /*view*/, WebKitScriptDialog* dialog, gpointer self) {
  auto* dialogs = static_cast<ScriptDialogs*>(self);
  const auto kind = kindOf(dialog);
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(dialogs->view_));
  if (!kind || !dialogs->labels_ || !GTK_IS_WINDOW(root)) return FALSE;

  // WebKit runs one page dialog at a time; a finished one is only dropped here, never from
  // inside its own button's signal.
  dialogs->shown_.reset();
  dialogs->answerRefused();
  // Held until answered: the page's script waits for it.
  std::shared_ptr<WebKitScriptDialog> held(webkit_script_dialog_ref(dialog), webkit_script_dialog_unref);
  const char* fallback =
      *kind == ScriptDialogKind::prompt ? webkit_script_dialog_prompt_get_default_text(dialog) : nullptr;
  // Enter would return a cut text as if the user had typed it, so the prompt is not shown. It is
  // answered as cancelled once this signal has returned, as after Escape: closed inside its own
  // signal, it took the process down.
  if (fallback != nullptr && !ScriptDialogWindow::fieldHolds(fallback)) {
    g_printerr(
        "vorlane: a prompt was answered as cancelled: its default text (%zu bytes) does not fit the field\n",
        std::strlen(fallback));
    dialogs->refused_ = std::move(held);
    dialogs->refusal_ = g_idle_add(&ScriptDialogs::onRefused, dialogs);
    return TRUE;
  }
  const auto layout = scriptDialogLayout(*kind, dialogs->title_, webkit_script_dialog_get_message(dialog),
                                         fallback ? fallback : "", *dialogs->labels_);
  dialogs->shown_ = std::make_unique<ScriptDialogWindow>(
      GTK_WINDOW(root), layout, [held = std::move(held), kind = *kind](bool accepted, std::string text) {
        answer(held.get(), kind, accepted, std::move(text));
      });
  recordScriptDialog(dialogs->shown_->describe());
  return TRUE;
}

void ScriptDialogs::answer(WebKitScriptDialog* dialog, ScriptDialogKind kind, bool accepted,
                           std::string entryText) {
  const auto answer = scriptDialogAnswer(kind, accepted, std::move(entryText));
  if (kind == ScriptDialogKind::confirm) webkit_script_dialog_confirm_set_confirmed(dialog, answer.confirmed);
  if (answer.text) webkit_script_dialog_prompt_set_text(dialog, answer.text->c_str());
  webkit_script_dialog_close(dialog);
}

}  // namespace vorlane::shell
