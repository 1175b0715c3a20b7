#include <gtk/gtk.h>

#include "clipboard.hpp"

namespace vorlane::services {

Result<Unit> writeClipboardText(const std::string& text) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return makeError(ErrorKind::platform, "no display to hold the clipboard");
  gdk_clipboard_set_text(gdk_display_get_clipboard(display), text.c_str());
  return Unit{};
}

}  // namespace vorlane::services
