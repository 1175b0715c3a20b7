#include "script_dialog.hpp"

#include "page_texts.hpp"

namespace vorlane {

Result<DialogLabels> dialogLabelsFrom(const Json& args) {
  DialogLabels labels;
  auto read = readPageTexts(args, {{"accept", &labels.accept}, {"cancel", &labels.cancel}});
  if (!read) return read.error();
  return labels;
}

ScriptDialogLayout scriptDialogLayout(ScriptDialogKind kind, std::string_view title, std::string message,
                                      std::string defaultText, const DialogLabels& labels) {
  ScriptDialogLayout layout;
  layout.title = std::string(title);
  layout.message = std::move(message);
  layout.acceptLabel = labels.accept;
  if (kind != ScriptDialogKind::alert) layout.cancelLabel = labels.cancel;
  if (kind == ScriptDialogKind::prompt) layout.entry = std::move(defaultText);
  return layout;
}

ScriptDialogAnswer scriptDialogAnswer(ScriptDialogKind kind, bool accepted, std::string entryText) {
  ScriptDialogAnswer answer;
  answer.confirmed = accepted && kind == ScriptDialogKind::confirm;
  if (kind == ScriptDialogKind::prompt && accepted) answer.text = std::move(entryText);
  return answer;
}

}  // namespace vorlane
