// vorlane-x11-close TITLE: asks the viewable top-level window named TITLE to close, the way a
// window manager's close button does. Exit 0 when asked, 1 when no such window is shown,
// 2 without a display.
#include <cstdio>

#include "x11_windows.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vorlane-x11-close TITLE\n");
    return 2;
  }
  switch (vorlane::testing::requestClose(argv[1])) {
    case vorlane::testing::CloseRequest::sent:
      return 0;
    case vorlane::testing::CloseRequest::noWindow:
      std::fprintf(stderr, "vorlane-x11-close: no window named \"%s\" is shown\n", argv[1]);
      return 1;
    case vorlane::testing::CloseRequest::noDisplay:
      break;
  }
  std::fprintf(stderr, "vorlane-x11-close: no display\n");
  return 2;
}
