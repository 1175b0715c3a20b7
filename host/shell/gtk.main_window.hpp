#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "core/command.hpp"
#include "core/host_context.hpp"
#include "gtk.objects.hpp"
#include "gtk.window_theme.hpp"
#include "wkg.web_view.hpp"

namespace vorlane::shell {

// The one main window: settings from the host context, the page's web view as its child,
// and the window commands of the drag region.
class MainWindow {
 public:
  MainWindow(const HostContext& host, const CommandTable& commands, std::function<void()> onClosed);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void open();

 private:
  // The last primary press, needed to hand a move over to the window manager.
  struct Press {
    GObjectPtr<GdkDevice> device;
    double x = 0;
    double y = 0;
    guint32 time = 0;
  };

  static gboolean onEvent(GtkEventControllerLegacy* controller, GdkEvent* event, gpointer self);
  static void onDestroy(GtkWidget* widget, gpointer self);
  Result<Json> startDragging();
  Result<Json> toggleMaximize();

  std::function<void()> onClosed_;
  GObjectPtr<GtkWindow> window_;
  bool destroyed_ = false;
  WindowThemeSwitch themes_;  // before the commands that use it
  CommandTable windowCommands_;
  std::unique_ptr<WebView> web_;
  Press press_;
  SignalConnection destroy_;
  SignalConnection pressWatch_;
  SignalConnection fileDrop_;
};

}  // namespace vorlane::shell
