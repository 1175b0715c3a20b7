/*
 * Shows a popup menu and waits for the choice. runEditMenu() fills the menu from the entries, runs
 * it and turns the chosen command id back into an index; carrying out the action is left to the
 * caller.
 */
#include "win.edit_menu.hpp"

#include <memory>
#include <string>
#include <type_traits>

#include "win.text.hpp"

namespace vorlane::shell {
namespace {

struct MenuDeleter {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using MenuPtr = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDeleter>;

const std::string& labelFor(EditAction action, const EditMenuLabels& labels) {
  switch (action) {
    case EditAction::cut:
      return labels.cut;
    case EditAction::copy:
      return labels.copy;
    case EditAction::paste:
      return labels.paste;
    case EditAction::selectAll:
      break;
  }
  // Select-all shares this final return, which also covers a value outside the enumeration.
  return labels.selectAll;
}

}  // namespace

std::optional<std::size_t> runEditMenu(HWND owner, POINT screen, const std::vector<EditMenuEntry>& entries,
                                       const EditMenuLabels& labels) {
  if (entries.empty()) return std::nullopt;
  const MenuPtr menu(CreatePopupMenu());
  if (!menu) return std::nullopt;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const UINT flags = MF_STRING | (entries[index].enabled ? MF_ENABLED : MF_GRAYED);
    // Command ids start at 1, because TrackPopupMenuEx returns 0 for a dismissed menu. The third
    // entry has index 2 and id 3, and 3 - 1 gives the index back.
    AppendMenuW(menu.get(), flags, index + 1, literalLabel(labelFor(entries[index].action, labels)).c_str());
  }
  // The owner must be in front, or the menu does not close when the user clicks elsewhere.
  SetForegroundWindow(owner);
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenuEx(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, screen.x,
                       screen.y, owner, nullptr));
  if (chosen == 0 || chosen > entries.size()) return std::nullopt;
  return chosen - 1;
}

}  // namespace vorlane::shell
