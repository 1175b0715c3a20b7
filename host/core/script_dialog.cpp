/*
 * Works out what a page dialog shows and what its call returns, without touching a toolkit. The
 * labels are read first, scriptDialogLayout() combines them with the page's texts, and
 * scriptDialogAnswer() turns the way the dialog was closed into the result.
 */
#include "script_dialog.hpp"

#include <algorithm>

#include "page_texts.hpp"

namespace vorlane {
namespace {

// The first kMaxDialogMessageBytes of `message` and an ellipsis, never half a character.
std::string laidOut(std::string message) {
  if (message.size() <= kMaxDialogMessageBytes) return message;
  // message[end] is the first byte left out; while it continues a character, the cut moves back. A
  // three-byte character starting at byte 65535 goes whole, leaving 65535 bytes plus the ellipsis.
  std::size_t end = kMaxDialogMessageBytes;
  while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80) --end;
  message.resize(end);
  message += "\u2026";
  return message;
}

}  // namespace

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
  layout.message = laidOut(std::move(message));
  layout.acceptLabel = labels.accept;
  if (kind != ScriptDialogKind::alert) layout.cancelLabel = labels.cancel;
  if (kind == ScriptDialogKind::prompt) layout.entry = std::move(defaultText);
  return layout;
}

// With a work area of 1040, others 300 and least 80 the message gets 740; with others 1000 it gets
// 80, not 40.
int messageAreaLimit(int workArea, int others, int least) { return std::max(least, workArea - others); }

ScriptDialogAnswer scriptDialogAnswer(ScriptDialogKind kind, bool accepted, std::string entryText) {
  ScriptDialogAnswer answer;
  answer.confirmed = accepted && kind == ScriptDialogKind::confirm;
  // An accepted empty field gives an empty text, which stays distinct from the missing text of a
  // cancelled prompt.
  if (kind == ScriptDialogKind::prompt && accepted) answer.text = std::move(entryText);
  return answer;
}

}  // namespace vorlane
