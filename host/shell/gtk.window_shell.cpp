#include <gtk/gtk.h>

#include "core/window_shell.hpp"
#include "gtk.main_window.hpp"

namespace vorlane {

struct WindowShell::Impl {};

WindowShell::WindowShell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowShell::~WindowShell() = default;

Result<std::shared_ptr<WindowShell>> WindowShell::create() {
  const ProductIdentity identity;
  g_set_prgname(std::string(identity.packageName).c_str());
  g_set_application_name(std::string(identity.productName).c_str());
  return std::make_shared<WindowShell>(std::make_unique<Impl>());
}

Result<Unit> WindowShell::run(const HostContext& context, const CommandTable& commands) {
  if (!gtk_init_check()) return makeError(ErrorKind::platform, "cannot open a display");

  std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)> loop(g_main_loop_new(nullptr, FALSE),
                                                                g_main_loop_unref);
  shell::MainWindow window(context, commands, [&loop] { g_main_loop_quit(loop.get()); });
  window.open();
  g_main_loop_run(loop.get());
  return Unit{};
}

}  // namespace vorlane
