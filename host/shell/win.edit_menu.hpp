#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "core/edit_menu.hpp"

namespace vorlane::shell {

struct EditMenuEntry {
  EditAction action;
  bool enabled;
};

// The right-click menu at `screen` (physical pixels) on `owner`, with the page's texts. Returns the
// index of the entry chosen, nothing when the menu was dismissed.
[[nodiscard]] std::optional<std::size_t> runEditMenu(HWND owner, POINT screen,
                                                     const std::vector<EditMenuEntry>& entries,
                                                     const EditMenuLabels& labels);

}  // namespace vorlane::shell
