#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command.hpp"

namespace vorlane {

// The texts of the window's right-click menu, in the interface's language;
// the page gives them (they live in its catalogue).
struct EditMenuLabels {
  std::string cut;
  std::string copy;
  std::string paste;
  std::string selectAll;
};

enum class EditAction { cut, copy, paste, selectAll };

// What a right-click offers: editing in a field, copying over selected text,
// nothing elsewhere, and nothing before the page has given the texts.
[[nodiscard]] std::vector<EditAction> editMenuActions(bool editable, bool overSelection, bool haveLabels);

// The labels from a `window_edit_menu_labels` call: four non-blank texts.
[[nodiscard]] Result<EditMenuLabels> editMenuLabelsFrom(const Json& args);

}  // namespace vorlane
