/*
 * Builds the GTK main window around a web view and answers the window commands it registers. The
 * constructor applies the host's window settings, registers commands that call back into this
 * object, then creates the view with pointers to both command tables. A capture-phase event watch
 * records the latest primary button press, which a later drag command hands to the window manager.
 * Closing arrives through the unrealize signal, which sets a flag the destructor reads before it
 * tears anything down.
 */
#include "gtk.main_window.hpp"

#include <string>

#include "core/app_data.hpp"
#include "core/script_dialog.hpp"
#include "core/window_theme.hpp"
#include "gtk.window_theme.hpp"

namespace vorlane::shell {
namespace {

std::filesystem::path cacheDir(std::string_view identifier) {
  return std::filesystem::path(g_get_user_cache_dir()) / identifier;
}

// Files dropped on the window stay with the shell: the page has no drop targets.
gboolean swallowDrop(GtkDropTarget* /*target*/, const GValue* /*value*/, double /*x*/, double /*y*/,
                     gpointer /*data*/) {
  return TRUE;
}

}  // namespace

MainWindow::MainWindow(const HostContext& host, const CommandTable& commands, std::function<void()> onClosed)
    : onClosed_(std::move(onClosed)), window_(retain(GTK_WINDOW(gtk_window_new()))) {
  const auto& settings = host.window;
  GtkWindow* window = window_.get();
  // The std::string copy supplies the terminating zero GTK needs and lives until the call returns.
  gtk_window_set_title(window, std::string(settings.title).c_str());
  gtk_window_set_default_size(window, settings.width, settings.height);
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_decorated(window, settings.decorated);
  gtk_window_set_deletable(window, settings.closable);
  gtk_window_set_hide_on_close(window, FALSE);

  // The handlers capture this and reach web_ only when they run, so they can be registered before
  // the view exists.
  windowCommands_.add("window_start_dragging", [this](const Json&, Reply reply) { reply(startDragging()); });
  windowCommands_.add("window_toggle_maximize",
                      [this](const Json&, Reply reply) { reply(toggleMaximize()); });
  windowCommands_.add("window_edit_menu_labels", [this](const Json& args, Reply reply) {
    auto labels = editMenuLabelsFrom(args);
    // Arguments that do not parse are answered with the error and leave the current labels as they
    // were; success replies with JSON null.
    if (!labels) return reply(labels.error());
    web_->setEditMenuLabels(std::move(labels.value()));
    reply(Json(nullptr));
  });
  windowCommands_.add("window_dialog_labels", [this](const Json& args, Reply reply) {
    auto labels = dialogLabelsFrom(args);
    if (!labels) return reply(labels.error());
    web_->setDialogLabels(std::move(labels.value()));
    reply(Json(nullptr));
  });
  windowCommands_.add("window_theme", [this](const Json& args, Reply reply) {
    const auto theme = windowThemeFrom(args);
    if (!theme) return reply(theme.error());
    themes_.request(theme.value());
    reply(Json(nullptr));
  });

  const auto dataDir = appDataDir(host.identity.identifier);
  web_ = std::make_unique<WebView>(WebViewOptions{
      .host = &host,
      .commands = &commands,
      .windowCommands = &windowCommands_,
      .dataDir = dataDir / "webview",
      .cacheDir = cacheDir(host.identity.identifier),
  });
  // The window cannot shrink below its child's request.
  gtk_widget_set_size_request(web_->widget(), settings.minWidth, settings.minHeight);
  gtk_window_set_child(window, web_->widget());

  GtkEventController* watch = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(watch, GTK_PHASE_CAPTURE);
  pressWatch_ = SignalConnection(watch, "event", G_CALLBACK(onEvent), this);
  gtk_widget_add_controller(GTK_WIDGET(window), watch);

  // In the capture phase the window's drop target is asked before the web view inside it.
  if (!settings.fileDropToPage) {
    GtkDropTarget* drop = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(drop), GTK_PHASE_CAPTURE);
    fileDrop_ = SignalConnection(drop, "drop", G_CALLBACK(swallowDrop), nullptr);
    gtk_widget_add_controller(GTK_WIDGET(window), GTK_EVENT_CONTROLLER(drop));
  }

  // gtk_window_destroy() unrealizes the window but "destroy" only comes with the
  // last reference, which we hold; unrealize is what marks the window as closed.
  destroy_ = SignalConnection(window, "unrealize", G_CALLBACK(onDestroy), this);
}

// Signals go first, so destroying the window here cannot call onDestroy and run onClosed_ on a
// half-destroyed object. The view is released while windowCommands_, which it was given a pointer
// to, still exists.
MainWindow::~MainWindow() {
  pressWatch_.disconnect();
  fileDrop_.disconnect();
  destroy_.disconnect();
  if (!destroyed_) gtk_window_destroy(window_.get());
  web_.reset();
}

void MainWindow::open() {
  web_->load();
  gtk_window_present(window_.get());
}

void MainWindow::onDestroy(GtkWidget* /*widget*/, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  // Set before the callback, so if that leads to the destructor, the window is not destroyed a
  // second time.
  window->destroyed_ = true;
  if (window->onClosed_) window->onClosed_();
}

gboolean MainWindow::onEvent(GtkEventControllerLegacy* /*controller*/, GdkEvent* event, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (gdk_event_get_event_type(event) == GDK_BUTTON_PRESS &&
      gdk_button_event_get_button(event) == GDK_BUTTON_PRIMARY) {
    Press press;
    // The event only lends its device, so a reference is taken to keep it valid until a drag
    // command arrives.
    press.device = retain(gdk_event_get_device(event));
    gdk_event_get_position(event, &press.x, &press.y);
    press.time = gdk_event_get_time(event);
    window->press_ = std::move(press);
  }
  return FALSE;  // the page still gets every event
}

Result<Json> MainWindow::startDragging() {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_.get()));
  // There is no surface until the window is realized, and no device until the first primary press;
  // either case replies with a platform error.
  if (!surface || !GDK_IS_TOPLEVEL(surface) || !press_.device) {
    return makeError(ErrorKind::platform, "no pointer press to move the window with");
  }
  gdk_toplevel_begin_move(GDK_TOPLEVEL(surface), press_.device.get(), GDK_BUTTON_PRIMARY, press_.x, press_.y,
                          press_.time);
  return Json(nullptr);
}

// Both calls only ask the window manager, so the null reply means the request was made, not that
// the state has changed yet.
Result<Json> MainWindow::toggleMaximize() {
  if (gtk_window_is_maximized(window_.get())) {
    gtk_window_unmaximize(window_.get());
  } else {
    gtk_window_maximize(window_.get());
  }
  return Json(nullptr);
}

}  // namespace vorlane::shell
