#pragma once

#include <gdk/gdk.h>

#include "core/window_theme.hpp"

namespace vorlane::shell {

// The toolkit draws the page's drop-downs and the host's dialogs: they follow the page's
// theme, and "system" gives the choice back to the desktop.
void applyWindowTheme(WindowTheme theme);

// Loads the look of those toolkit widgets for the whole display: a CJK-capable font, so their
// Chinese and Korean glyphs are whole, and tooltips wide enough for a short text on one line.
void loadToolkitStyle(GdkDisplay* display);

}  // namespace vorlane::shell
