#include "wkg.option_menu.hpp"

#include <algorithm>
#include <utility>

namespace vorlane::shell {
namespace {

constexpr int kMaxHeight = 420;
constexpr int kRowPadding = 6;

GtkWidget* rowLabel(WebKitOptionMenuItem* item) {
  GtkWidget* label = gtk_label_new(webkit_option_menu_item_get_label(item));
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  gtk_widget_set_margin_top(label, kRowPadding);
  gtk_widget_set_margin_bottom(label, kRowPadding);
  gtk_widget_set_margin_start(label, webkit_option_menu_item_is_group_child(item) ? 22 : 10);
  gtk_widget_set_margin_end(label, 10);
  if (const char* tip = webkit_option_menu_item_get_tooltip(item); tip && *tip) {
    gtk_widget_set_tooltip_text(label, tip);
  }
  return label;
}

}  // namespace

OptionMenus::OptionMenus(WebKitWebView* view)
    : view_(view), show_(view, "show-option-menu", G_CALLBACK(onShow), this) {}

OptionMenus::~OptionMenus() {
  show_.disconnect();
  close();
}

gboolean OptionMenus::onShow(WebKitWebView* /*view*/, WebKitOptionMenu* menu, GdkRectangle* area,
                             gpointer self) {
  auto* menus = static_cast<OptionMenus*>(self);
  menus->close();
  menus->menu_ = retain(menu);
  menus->items_.clear();

  GtkWidget* list = gtk_list_box_new();
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(list), GTK_SELECTION_BROWSE);
  gtk_list_box_set_activate_on_single_click(GTK_LIST_BOX(list), TRUE);
  GtkListBoxRow* selected = nullptr;
  for (guint i = 0; i < webkit_option_menu_get_n_items(menu); ++i) {
    WebKitOptionMenuItem* item = webkit_option_menu_get_item(menu, i);
    GtkWidget* row = gtk_list_box_row_new();
    GtkWidget* label = rowLabel(item);
    gtk_list_box_row_set_child(GTK_LIST_BOX_ROW(row), label);
    if (webkit_option_menu_item_is_group_label(item)) {
      gtk_widget_add_css_class(label, "heading");
      gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), FALSE);
      gtk_list_box_row_set_selectable(GTK_LIST_BOX_ROW(row), FALSE);
    } else if (!webkit_option_menu_item_is_enabled(item)) {
      gtk_widget_set_sensitive(row, FALSE);
    }
    if (webkit_option_menu_item_is_selected(item)) selected = GTK_LIST_BOX_ROW(row);
    gtk_list_box_append(GTK_LIST_BOX(list), row);
    menus->items_.push_back(i);
  }

  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), kMaxHeight);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), list);
  gtk_widget_set_size_request(scroller, std::max(area->width, 1), -1);

  menus->popover_ = retain(GTK_POPOVER(gtk_popover_new()));
  GtkPopover* popover = menus->popover_.get();
  gtk_widget_add_css_class(GTK_WIDGET(popover), "menu");
  gtk_widget_add_css_class(GTK_WIDGET(popover), "option-menu");
  gtk_popover_set_has_arrow(popover, FALSE);
  gtk_popover_set_position(popover, GTK_POS_BOTTOM);
  gtk_popover_set_pointing_to(popover, area);
  gtk_popover_set_child(popover, scroller);
  gtk_widget_set_parent(GTK_WIDGET(popover), GTK_WIDGET(menus->view_));

  menus->rowActivated_ = SignalConnection(list, "row-activated", G_CALLBACK(onRowActivated), self);
  menus->popoverClosed_ = SignalConnection(popover, "closed", G_CALLBACK(onPopoverClosed), self);
  menus->menuClosed_ = SignalConnection(menu, "close", G_CALLBACK(onMenuClosed), self);
  gtk_popover_popup(popover);
  if (selected) {
    gtk_list_box_select_row(GTK_LIST_BOX(list), selected);
    gtk_widget_grab_focus(GTK_WIDGET(selected));
  }
  return TRUE;
}

void OptionMenus::onRowActivated(GtkListBox* /*list*/, GtkListBoxRow* row, gpointer self) {
  auto* menus = static_cast<OptionMenus*>(self);
  const int index = gtk_list_box_row_get_index(row);
  if (menus->menu_ && index >= 0 && static_cast<size_t>(index) < menus->items_.size()) {
    webkit_option_menu_activate_item(menus->menu_.get(), menus->items_[static_cast<size_t>(index)]);
  }
  menus->close();
}

void OptionMenus::onPopoverClosed(GtkPopover* /*popover*/, gpointer self) {
  static_cast<OptionMenus*>(self)->close();
}

void OptionMenus::onMenuClosed(WebKitOptionMenu* /*menu*/, gpointer self) {
  static_cast<OptionMenus*>(self)->close();
}

void OptionMenus::close() {
  if (!popover_) return;
  auto popover = std::move(popover_);
  auto menu = std::move(menu_);
  rowActivated_.disconnect();
  popoverClosed_.disconnect();
  menuClosed_.disconnect();
  gtk_popover_popdown(popover.get());
  gtk_widget_unparent(GTK_WIDGET(popover.get()));
  if (menu) webkit_option_menu_close(menu.get());
}

}  // namespace vorlane::shell
