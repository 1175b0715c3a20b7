#pragma once

#include <optional>
#include <string>

namespace vorlane::testing {

struct TopLevel {
  unsigned long id = 0;
  int width = 0;
  int height = 0;
  int minWidth = 0;  // from the size hints the window gives the window manager
  int minHeight = 0;
};

// The mapped top-level window whose _NET_WM_NAME is `title`, on $DISPLAY.
std::optional<TopLevel> findTopLevel(const std::string& title);

enum class CloseRequest { sent, noWindow, noDisplay };

// Asks that window to close the way a window manager's close button does
// (WM_PROTOCOLS / WM_DELETE_WINDOW).
CloseRequest requestClose(const std::string& title);

}  // namespace vorlane::testing
