#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "core/command.hpp"
#include "core/script_dialog.hpp"
#include "gtk.objects.hpp"

namespace vorlane::shell {

// One modal dialog of the host's own over `parent`, drawn from a layout. It answers exactly
// once: a button, Enter (the accept button), Escape or the window's close button (cancel),
// or dismiss() (cancel) when its owner goes first.
class ScriptDialogWindow {
 public:
  using Answer = std::function<void(bool accepted, std::string entryText)>;

  ScriptDialogWindow(GtkWindow* parent, const ScriptDialogLayout& layout, Answer answer);
  ~ScriptDialogWindow();
  ScriptDialogWindow(const ScriptDialogWindow&) = delete;
  ScriptDialogWindow& operator=(const ScriptDialogWindow&) = delete;

  // Whether a prompt's field takes `text` whole: it keeps at most 65,534 bytes and cuts the rest.
  [[nodiscard]] static bool fieldHolds(const std::string& text);

  void dismiss() { finish(false); }
  // What is on screen, read back from the widgets (for the automation build's record).
  [[nodiscard]] Json describe() const;

 private:
  static void onAccept(GtkButton* button, gpointer self);
  static void onCancel(GtkButton* button, gpointer self);
  static gboolean onCloseRequest(GtkWindow* window, gpointer self);
  static gboolean onKey(GtkEventControllerKey* controller, guint keyval, guint keycode, GdkModifierType state,
                        gpointer self);
  void finish(bool accepted);

  Answer answer_;
  GObjectPtr<GtkWindow> window_;
  GtkLabel* message_ = nullptr;  // owned by the window
  GtkEntry* entry_ = nullptr;    // owned by the window; a prompt's only
  GtkButton* accept_ = nullptr;  // owned by the window
  GtkButton* cancel_ = nullptr;  // owned by the window; none for an alert
  SignalConnection acceptClicked_;
  SignalConnection cancelClicked_;
  SignalConnection closeRequest_;
  SignalConnection keyPressed_;
};

}  // namespace vorlane::shell
