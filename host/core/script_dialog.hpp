#pragma once

#include <cstddef>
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

// The labels from a `window_dialog_labels` call: two texts a button can show (labelFault()).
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

// The most of a page's message a dialog lays out; the rest is left off behind an ellipsis (laying out a
// mebibyte took seconds and the answer does not depend on it).
inline constexpr std::size_t kMaxDialogMessageBytes = 64 * 1024;

// The message is cut to kMaxDialogMessageBytes, between two characters.
[[nodiscard]] ScriptDialogLayout scriptDialogLayout(ScriptDialogKind kind, std::string_view title,
                                                    std::string message, std::string defaultText,
                                                    const DialogLabels& labels);

// The most height the dialog's message may take, in pixels, so that the whole dialog fits in the monitor's
// work area (`workArea` high) beside its other parts (`others`: frame, margins, field, buttons, always
// shown); never below `least`, so a few lines show even on a tiny screen. A taller message scrolls inside
// that height.
[[nodiscard]] int messageAreaLimit(int workArea, int others, int least);

// What the page's call returns: confirm gives `confirmed`, prompt gives `text` (none, seen as null, when
// cancelled), alert nothing.
struct ScriptDialogAnswer {
  bool confirmed = false;
  std::optional<std::string> text;
};

[[nodiscard]] ScriptDialogAnswer scriptDialogAnswer(ScriptDialogKind kind, bool accepted,
                                                    std::string entryText);

}  // namespace vorlane
