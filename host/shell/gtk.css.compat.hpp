#pragma once

#include <gtk/gtk.h>

namespace vorlane::shell {

// GTK 4.12 replaced loading a style sheet from data by loading it from a string.
inline void loadCssText(GtkCssProvider* provider, const char* css) {
#if GTK_CHECK_VERSION(4, 12, 0)
  gtk_css_provider_load_from_string(provider, css);
#else
  gtk_css_provider_load_from_data(provider, css, -1);
#endif
}

}  // namespace vorlane::shell
