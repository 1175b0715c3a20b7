#include <gtk/gtk.h>

#include <string>

#include "core/log.hpp"
#include "core/window_shell.hpp"
#include "gtk.main_window.hpp"
#include "gtk.window_theme.hpp"

namespace vorlane {

struct WindowShell::Impl {};

WindowShell::WindowShell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowShell::~WindowShell() = default;

std::string_view WindowShell::pageOrigin() { return kAppOrigin; }

Result<std::shared_ptr<WindowShell>> WindowShell::create() {
  const ProductIdentity identity;
  // The program name becomes the X11 window class and the Wayland application id: both must be the
  // desktop entry's id so launchers group the window under the installed entry and its icon.
  g_set_prgname(std::string(identity.identifier).c_str());
  g_set_application_name(std::string(identity.productName).c_str());
  return std::make_shared<WindowShell>(std::make_unique<Impl>());
}

Result<Unit> WindowShell::run(const HostContext& context, const CommandTable& commands) {
  const log::Stopwatch step;
  if (!gtk_init_check()) return makeError(ErrorKind::platform, "cannot open a display");
  shell::loadToolkitStyle(gdk_display_get_default());

  // Installed, the icon theme has the app's icon; from a build folder it has none, and no icon beats
  // the theme's "missing image". Before the window opens: a default set later reaches no window.
  {
    const std::string iconName(ProductIdentity{}.identifier);
    if (gtk_icon_theme_has_icon(gtk_icon_theme_get_for_display(gdk_display_get_default()),
                                iconName.c_str())) {
      gtk_window_set_default_icon_name(iconName.c_str());
    }
  }
  std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)> loop(g_main_loop_new(nullptr, FALSE),
                                                                g_main_loop_unref);
  shell::MainWindow window(context, commands, [&loop] { g_main_loop_quit(loop.get()); });
  window.open();
  log::info("start: window opened in " + std::to_string(step.ms()) + " ms");
  g_main_loop_run(loop.get());
  if (window.pageGaveUp()) return makeError(ErrorKind::platform, "the page kept failing and was given up");
  return Unit{};
}

}  // namespace vorlane
