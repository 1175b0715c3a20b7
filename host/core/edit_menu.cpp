/*
 * Picks the edit actions for a right-click and reads the menu's four texts from a page call,
 * leaving the checks on those texts to readPageTexts.
 */
#include "edit_menu.hpp"

#include "page_texts.hpp"

namespace vorlane {

std::vector<EditAction> editMenuActions(bool editable, bool overSelection, bool haveLabels) {
  if (!haveLabels) return {};
  // Being editable is asked first, so selected text inside a field still gets cut and paste.
  if (editable) return {EditAction::cut, EditAction::copy, EditAction::paste, EditAction::selectAll};
  if (overSelection) return {EditAction::copy, EditAction::selectAll};
  return {};
}

Result<EditMenuLabels> editMenuLabelsFrom(const Json& args) {
  EditMenuLabels labels;
  auto read = readPageTexts(args, {{"cut", &labels.cut},
                                   {"copy", &labels.copy},
                                   {"paste", &labels.paste},
                                   {"selectAll", &labels.selectAll}});
  if (!read) return read.error();
  return labels;
}

}  // namespace vorlane
