/*
 * Builds a modal dialog window in code, fits its message area to the monitor and reports one
 * answer through a callback. The constructor creates the widgets, connects the signals and
 * presents the window; from then on the buttons, Escape, a close request and the destructor lead
 * to finish(). There the callback is taken out of answer_ before the window is destroyed, so the
 * route that comes first decides and later ones do nothing.
 */
#include "gtk.script_dialog.hpp"

#include <gdk/x11/gdkx.h>

#include <utility>

namespace vorlane::shell {
namespace {

constexpr int kMargin = 20;
constexpr int kMessageChars = 46;  // longer messages wrap
constexpr int kLeastMessageHeight = 60;
// The window's own title bar and shadow, drawn by the toolkit without a window manager's frame.
constexpr int kFrameAllowance = 96;

// The height of the work area (the monitor less the desktop's panels) of the monitor `window` is on.
int workAreaHeightOf(GdkMonitor* monitor) {
  GdkRectangle area{};
  // A work area is asked for on X11 alone; on other backends the full monitor geometry stands in,
  // panels included.
  if (GDK_IS_X11_MONITOR(monitor)) {
    gdk_x11_monitor_get_workarea(monitor, &area);
  } else {
    gdk_monitor_get_geometry(monitor, &area);
  }
  return area.height;
}

// A parent without a surface, or one on no known monitor, falls back to the display's first
// monitor. With no monitor at all the result is 0, which the constructor takes as "set no limit".
int workAreaHeight(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  GdkMonitor* monitor = surface != nullptr ? gdk_display_get_monitor_at_surface(display, surface) : nullptr;
  if (monitor == nullptr) {
    GListModel* monitors = gdk_display_get_monitors(display);
    // g_list_model_get_item() returns a reference of our own, so it goes straight into the pointer
    // without retain(); the list itself is borrowed.
    const GObjectPtr<GdkMonitor> first(static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0)));
    if (!first) return 0;
    return workAreaHeightOf(first.get());
  }
  return workAreaHeightOf(monitor);
}

int naturalHeight(GtkWidget* widget) {
  int natural = 0;
  gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
  return natural;
}

// The row owns the new button; the pointer returned is borrowed and is valid as long as the row
// keeps it.
GtkButton* addButton(GtkBox* row, const std::string& label) {
  GtkWidget* button = gtk_button_new_with_label(label.c_str());
  gtk_box_append(row, button);
  return GTK_BUTTON(button);
}

}  // namespace

// GTK keeps the reference behind a new toplevel window until the window is destroyed. retain()
// adds ours on top, so window_ still points to a live object after finish() has destroyed the
// window.
ScriptDialogWindow::ScriptDialogWindow(GtkWindow* parent, const ScriptDialogLayout& layout, Answer answer)
    : answer_(std::move(answer)), window_(retain(GTK_WINDOW(gtk_window_new()))) {
  GtkWindow* window = window_.get();
  gtk_window_set_title(window, layout.title.c_str());
  gtk_window_set_transient_for(window, parent);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_hide_on_close(window, FALSE);

  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 14);
  gtk_widget_set_margin_top(content, kMargin);
  gtk_widget_set_margin_bottom(content, kMargin - 4);
  gtk_widget_set_margin_start(content, kMargin);
  gtk_widget_set_margin_end(content, kMargin);

  GtkWidget* message = gtk_label_new(layout.message.c_str());
  message_ = GTK_LABEL(message);
  gtk_label_set_wrap(message_, TRUE);
  gtk_label_set_wrap_mode(message_, PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(message_, kMessageChars);
  // A prompt reserves 23 characters (46 / 2), so its field keeps a usable width under a short
  // message.
  gtk_label_set_width_chars(message_, layout.entry ? kMessageChars / 2 : 0);
  gtk_label_set_xalign(message_, 0);
  gtk_label_set_yalign(message_, 0);
  // The message scrolls once the dialog would not fit on the monitor; the buttons always show.
  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  // Without these two, the scrolled window would ask for a small size of its own instead of the
  // message's, and short texts would be cramped or scroll too.
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), message);
  gtk_box_append(GTK_BOX(content), scroller);

  if (layout.entry) {
    GtkWidget* entry = gtk_entry_new();
    entry_ = GTK_ENTRY(entry);
    gtk_editable_set_text(GTK_EDITABLE(entry), layout.entry->c_str());
    // Enter in the field activates the window's default widget, so this works together with the
    // accept button being made the default further down.
    gtk_entry_set_activates_default(entry_, TRUE);
    gtk_box_append(GTK_BOX(content), entry);
  }

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_halign(row, GTK_ALIGN_END);
  gtk_widget_set_margin_top(row, 6);
  if (layout.cancelLabel) {
    cancel_ = addButton(GTK_BOX(row), *layout.cancelLabel);
    // The handlers get `this` as their data, so the dialog has to stay at the address where it was
    // built.
    cancelClicked_ = SignalConnection(cancel_, "clicked", G_CALLBACK(onCancel), this);
  }
  accept_ = addButton(GTK_BOX(row), layout.acceptLabel);
  gtk_widget_add_css_class(GTK_WIDGET(accept_), "suggested-action");
  acceptClicked_ = SignalConnection(accept_, "clicked", G_CALLBACK(onAccept), this);
  gtk_box_append(GTK_BOX(content), row);
  gtk_window_set_child(window, content);

  // Everything but the message, in pixels: margins, frame, button row and one 14-pixel box gap,
  // then the field with a second gap. A row 40 high gives 40 + 96 + 40 + 14 = 190; a field 34 high
  // makes it 238.
  int others = kMargin * 2 + kFrameAllowance + naturalHeight(row) + 14;
  if (entry_) others += naturalHeight(GTK_WIDGET(entry_)) + 14;
  if (const int area = workAreaHeight(parent); area > 0) {
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller),
                                               messageAreaLimit(area, others, kLeastMessageHeight));
  }

  gtk_window_set_default_widget(window, GTK_WIDGET(accept_));
  gtk_window_set_focus(window, entry_ ? GTK_WIDGET(entry_) : GTK_WIDGET(accept_));
  GtkEventController* keys = gtk_event_controller_key_new();
  keyPressed_ = SignalConnection(keys, "key-pressed", G_CALLBACK(onKey), this);
  // The window takes over the controller's initial reference here, so `keys` must not be released;
  // keyPressed_ holds a separate one.
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
  closeRequest_ = SignalConnection(window, "close-request", G_CALLBACK(onCloseRequest), this);

  gtk_window_present(window);
  // Selects the preset text up to its end (-1), so that typing replaces it.
  if (entry_) gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

// Lets a real entry buffer do the cutting and compares byte counts afterwards. A text with a zero
// byte inside fails too: "a", zero, "b" has size 3, but the buffer stops after 1 byte.
bool ScriptDialogWindow::fieldHolds(const std::string& text) {
  const GObjectPtr<GtkEntryBuffer> buffer(gtk_entry_buffer_new(text.c_str(), -1));
  return gtk_entry_buffer_get_bytes(buffer.get()) == text.size();
}

// The handlers go first, so destroying the window cannot call back into an object that is being
// torn down. finish() then answers with a cancel if no answer was given before.
ScriptDialogWindow::~ScriptDialogWindow() {
  acceptClicked_.disconnect();
  cancelClicked_.disconnect();
  keyPressed_.disconnect();
  closeRequest_.disconnect();
  finish(false);
}

void ScriptDialogWindow::finish(bool accepted) {
  if (!answer_) return;
  // Emptying answer_ before anything else makes a nested call, such as one caused by destroying
  // the window, return at once.
  auto answer = std::exchange(answer_, nullptr);
  // Copied before the window is destroyed, because the entry and its text go with it.
  std::string text = entry_ ? gtk_editable_get_text(GTK_EDITABLE(entry_)) : "";
  gtk_window_destroy(window_.get());
  // Stays last: no member is read after this call, so the callback may delete the dialog.
  answer(accepted, std::move(text));
}

Json ScriptDialogWindow::describe() const {
  Json buttons = Json::array();
  // Same order as on screen. An alert has no cancel_, so its list holds one label instead of two.
  for (GtkButton* button : {cancel_, accept_}) {
    if (button) buttons.push_back(gtk_button_get_label(button));
  }
  GtkWidget* fallback = gtk_window_get_default_widget(window_.get());
  GtkWindow* parent = gtk_window_get_transient_for(window_.get());
  const char* parentTitle = parent ? gtk_window_get_title(parent) : nullptr;
  return Json{
      {"title", gtk_window_get_title(window_.get())},
      {"message", gtk_label_get_text(message_)},
      {"entry", entry_ ? Json(gtk_editable_get_text(GTK_EDITABLE(entry_))) : Json(nullptr)},
      {"buttons", buttons},
      {"default", GTK_IS_BUTTON(fallback) ? Json(gtk_button_get_label(GTK_BUTTON(fallback))) : Json(nullptr)},
      {"modal", gtk_window_get_modal(window_.get()) != FALSE},
      {"parent", parentTitle ? Json(parentTitle) : Json(nullptr)},
  };
}

void ScriptDialogWindow::onAccept(GtkButton* /*button*/, gpointer self) {
  static_cast<ScriptDialogWindow*>(self)->finish(true);
}

void ScriptDialogWindow::onCancel(GtkButton* /*button*/, gpointer self) {
  static_cast<ScriptDialogWindow*>(self)->finish(false);
}

gboolean ScriptDialogWindow::onCloseRequest(GtkWindow* /*window*/, gpointer self) {
  static_cast<ScriptDialogWindow*>(self)->finish(false);
  return TRUE;  // finish() has destroyed it already
}

gboolean ScriptDialogWindow::onKey(GtkEventControllerKey* /*controller*/, guint keyval, guint /*keycode*/,
                                   GdkModifierType /*state*/, gpointer self) {
  // FALSE passes other keys on, so typing and Enter keep their usual effect.
  if (keyval != GDK_KEY_Escape) return FALSE;
  static_cast<ScriptDialogWindow*>(self)->finish(false);
  return TRUE;
}

}  // namespace vorlane::shell
