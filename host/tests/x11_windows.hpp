#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vorlane::testing {

struct TopLevel {
  unsigned long id = 0;
  int x = 0;  // on the screen
  int y = 0;
  int width = 0;
  int height = 0;
  int minWidth = 0;  // from the size hints the window gives the window manager
  int minHeight = 0;
  unsigned long transientFor = 0;  // the window it belongs to (WM_TRANSIENT_FOR), 0 for none
  bool modal = false;              // _NET_WM_STATE_MODAL
};

// The mapped top-level window whose _NET_WM_NAME is `title`, on $DISPLAY.
std::optional<TopLevel> findTopLevel(const std::string& title);

enum class CloseRequest { sent, noWindow, noDisplay };

// Asks that window to close the way a window manager's close button does
// (WM_PROTOCOLS / WM_DELETE_WINDOW).
CloseRequest requestClose(const std::string& title);

// Gives the window titled `title` the keyboard focus, as a window manager does on a click,
// then presses and releases the key `keysym` ("Escape", "Return", "x") through XTEST:
// real input, as from a keyboard. An empty title leaves the focus where it is (a drop-down
// that holds the keyboard).
bool pressKey(const std::string& title, const std::string& keysym);

// Moves the pointer to (x, y) on the screen, through XTEST.
bool pointTo(int x, int y);

// A press and release of the primary button at (x, y) on the screen, through XTEST.
bool clickAt(int x, int y);

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The shown override-redirect windows (drop-downs, menus, tooltips), larger than 8 × 8.
std::vector<ScreenRect> shownPopups();

// The mean luminance (0 black to 255 white) of a region of the screen.
std::optional<double> meanLuminance(const ScreenRect& area);

}  // namespace vorlane::testing
