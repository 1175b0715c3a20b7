#pragma once

#include <gdk/gdk.h>

#include "core/window_theme.hpp"

namespace vorlane::shell {

// The toolkit draws the page's drop-downs and the host's dialogs: they follow the page's theme, and "system"
// gives the choice back to the desktop. Each change restyles every widget (a tenth of a second), so the
// page's calls reach the toolkit at most once a frame, merged, and not at all when they change nothing.
class WindowThemeSwitch {
 public:
  WindowThemeSwitch() = default;
  ~WindowThemeSwitch();
  WindowThemeSwitch(const WindowThemeSwitch&) = delete;
  WindowThemeSwitch& operator=(const WindowThemeSwitch&) = delete;

  void request(WindowTheme theme);

 private:
  static gboolean onFrame(gpointer self);

  ThemeRequests requests_;
  guint frame_ = 0;  // the scheduled apply's source
};

// Loads the look of those toolkit widgets for the whole display: a CJK-capable font, so their
// Chinese and Korean glyphs are whole, and tooltips wide enough for a short text on one line.
void loadToolkitStyle(GdkDisplay* display);

}  // namespace vorlane::shell
