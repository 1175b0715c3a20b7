#include "gtk.window_theme.hpp"

#include <gtk/gtk.h>

#include "gtk.css.compat.hpp"
#include "gtk.objects.hpp"

namespace vorlane::shell {
namespace {

constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";

// The toolkit's default font is Latin-first, and its CJK fallback is drawn small and by another
// font's metrics; a CJK font, and the page's text size in the select drop-downs, keep Chinese
// and Korean glyphs whole and legible (电 must not read as 申). GTK 4.8 sizes a tooltip to its
// narrowest wrap, one CJK character a line; the minimum width keeps short texts on one line.
constexpr const char* kToolkitCss =
    "popover, tooltip, window { font-family: \"Noto Sans CJK SC\", \"Noto Sans CJK KR\", sans-serif; }\n"
    "popover.option-menu { font-size: 11pt; }\n"
    "tooltip label { min-width: 6em; }\n";

constexpr guint kFrameMs = 16;

void applyWindowTheme(WindowTheme theme) {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  if (theme == WindowTheme::system) {
    gtk_settings_reset_property(settings, kPreferDark);
    return;
  }
  g_object_set(settings, kPreferDark, theme == WindowTheme::dark ? TRUE : FALSE, nullptr);
}

}  // namespace

WindowThemeSwitch::~WindowThemeSwitch() {
  if (frame_ != 0) g_source_remove(frame_);
}

void WindowThemeSwitch::request(WindowTheme theme) {
  if (requests_.request(theme)) frame_ = g_timeout_add(kFrameMs, &WindowThemeSwitch::onFrame, this);
}

gboolean WindowThemeSwitch::onFrame(gpointer self) {
  auto* themes = static_cast<WindowThemeSwitch*>(self);
  themes->frame_ = 0;
  if (const auto theme = themes->requests_.take()) applyWindowTheme(*theme);
  return G_SOURCE_REMOVE;
}

void loadToolkitStyle(GdkDisplay* display) {
  if (!display) return;
  auto provider = adopt(gtk_css_provider_new());
  loadCssText(provider.get(), kToolkitCss);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider.get()),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace vorlane::shell
