#pragma once

#include <webkit/webkit.h>

#include "gtk.objects.hpp"

namespace vorlane::shell {

// The drop-down of the page's <select>, drawn by the host: a popover under the field whose rows take their
// height from their own text (CJK glyphs whole, whatever the page's font metrics) and whose colours and font
// come from the toolkit, which follows the page's theme. Rows are made only for what is on screen (a list
// view over the menu's items), so a select of 20,000 options costs a screenful of widgets, and all of them go
// when the drop-down closes.
class OptionMenus {
 public:
  explicit OptionMenus(WebKitWebView* view);
  ~OptionMenus();
  OptionMenus(const OptionMenus&) = delete;
  OptionMenus& operator=(const OptionMenus&) = delete;

 private:
  static gboolean onShow(WebKitWebView* view, WebKitOptionMenu* menu, GdkRectangle* area, gpointer self);
  static void onSetup(GtkSignalListItemFactory* factory, GtkListItem* row, gpointer self);
  static void onBind(GtkSignalListItemFactory* factory, GtkListItem* row, gpointer self);
  static void onActivate(GtkListView* list, guint position, gpointer self);
  static gboolean onKey(GtkEventControllerKey* controller, guint keyval, guint keycode, GdkModifierType state,
                        gpointer self);
  static void onPopoverClosed(GtkPopover* popover, gpointer self);
  static void onMenuClosed(WebKitOptionMenu* menu, gpointer self);
  // Whether the item at `position` can be chosen (not a group's heading, not disabled).
  [[nodiscard]] bool choosable(guint position) const;
  // Selects the nearest choosable item from `from` on in direction `step` (±1) and shows it.
  void moveTo(guint from, int step);
  // Gives WebKit the item at `position` and hides the drop-down; its rows go right after.
  void choose(guint position);
  static gboolean onCloseSoon(gpointer self);
  // Takes the drop-down and its rows away and tells WebKit it is gone; safe to call more than once.
  void close();

  WebKitWebView* view_;  // owns this through its WebView
  GObjectPtr<WebKitOptionMenu> menu_;
  GObjectPtr<GtkPopover> popover_;
  GObjectPtr<GtkSingleSelection> selection_;
  GtkListView* list_ = nullptr;  // owned by the popover
  guint closeSoon_ = 0;          // the idle source that takes a chosen drop-down away
  SignalConnection show_;
  SignalConnection setup_;
  SignalConnection bind_;
  SignalConnection activate_;
  SignalConnection keyPressed_;
  SignalConnection popoverClosed_;
  SignalConnection menuClosed_;
};

}  // namespace vorlane::shell
