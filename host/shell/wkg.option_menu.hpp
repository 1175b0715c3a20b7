#pragma once

#include <webkit/webkit.h>

#include <vector>

#include "gtk.objects.hpp"

namespace vorlane::shell {

// The drop-down of the page's <select>, drawn by the host: a popover under the field whose rows
// take their height from their own text (CJK glyphs whole, whatever the page's font metrics) and
// whose colours and font come from the toolkit, which follows the page's theme.
class OptionMenus {
 public:
  explicit OptionMenus(WebKitWebView* view);
  ~OptionMenus();
  OptionMenus(const OptionMenus&) = delete;
  OptionMenus& operator=(const OptionMenus&) = delete;

 private:
  static gboolean onShow(WebKitWebView* view, WebKitOptionMenu* menu, GdkRectangle* area, gpointer self);
  static void onRowActivated(GtkListBox* list, GtkListBoxRow* row, gpointer self);
  static void onPopoverClosed(GtkPopover* popover, gpointer self);
  static void onMenuClosed(WebKitOptionMenu* menu, gpointer self);
  // Takes the drop-down away and tells WebKit it is gone; safe to call more than once.
  void close();

  WebKitWebView* view_;  // owns this through its WebView
  GObjectPtr<WebKitOptionMenu> menu_;
  GObjectPtr<GtkPopover> popover_;
  std::vector<guint> items_;  // the menu's item index of each row
  SignalConnection show_;
  SignalConnection rowActivated_;
  SignalConnection popoverClosed_;
  SignalConnection menuClosed_;
};

}  // namespace vorlane::shell
