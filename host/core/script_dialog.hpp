#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "command.hpp"

namespace vorlane {

// The buttons of the host's own alert, confirm and prompt dialogs, in the interface's
// language; the page gives them (they live in its catalogue).
struct DialogLabels {
  std::string accept;
  std::string cancel;
};

// The labels from a `window_dialog_labels` call: two non-blank texts.
[[nodiscard]] Result<DialogLabels> dialogLabelsFrom(const Json& args);

enum class ScriptDialogKind { alert, confirm, prompt };

// What the window shows for one page dialog. Enter stands for the accept button, Escape
// and closing the window for cancel (an alert has only the one button).
struct ScriptDialogLayout {
  std::string title;
  std::string message;
  std::optional<std::string> entry;        // a prompt's field with its default text
  std::optional<std::string> cancelLabel;  // none for an alert
  std::string acceptLabel;
};

[[nodiscard]] ScriptDialogLayout scriptDialogLayout(ScriptDialogKind kind, std::string_view title,
                                                    std::string message, std::string defaultText,
                                                    const DialogLabels& labels);

// What the page's call returns: confirm gives `confirmed`, prompt gives `text` (none, seen as
// null, when cancelled), alert nothing.
struct ScriptDialogAnswer {
  bool confirmed = false;
  std::optional<std::string> text;
};

[[nodiscard]] ScriptDialogAnswer scriptDialogAnswer(ScriptDialogKind kind, bool accepted,
                                                    std::string entryText);

}  // namespace vorlane
