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

}  // namespace vorlane::testing
