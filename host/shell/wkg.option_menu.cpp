/*
 * Shows a WebKitOptionMenu as a popover holding a GtkListView and reports the chosen item back to
 * WebKit. onShow copies the labels into a string model, builds the widgets and connects the
 * signals; onBind then fills a row from the menu itself, by position. Keys move the selection in
 * the model without telling WebKit, and a click or Enter ends in choose. The ways out all lead to
 * close, which releases the state of the one drop-down open at a time; choose gets there through
 * an idle callback, since it runs inside the list's own signal.
 */
#include "wkg.option_menu.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace vorlane::shell {
namespace {

constexpr int kMaxHeight = 420;
constexpr int kRowPadding = 6;
constexpr guint kPageRows = 10;

}  // namespace

OptionMenus::OptionMenus(WebKitWebView* view)
    : view_(view), show_(view, "show-option-menu", G_CALLBACK(onShow), this) {}

OptionMenus::~OptionMenus() {
  // No new drop-down may open from here on; close also removes a pending idle source, which holds
  // this object's raw pointer.
  show_.disconnect();
  close();
}

gboolean OptionMenus::onShow(WebKitWebView* /*view*/, WebKitOptionMenu* menu, GdkRectangle* area,
                             gpointer self) {
  auto* menus = static_cast<OptionMenus*>(self);
  // Clears the last drop-down before its fields are overwritten, and cancels a pending
  // onCloseSoon, which would otherwise take the new one away.
  menus->close();
  menus->menu_ = retain(menu);

  // One string a row for the model; the rows themselves are made as they scroll into view.
  const guint count = webkit_option_menu_get_n_items(menu);
  std::vector<const char*> labels;
  labels.reserve(count + 1);
  guint selected = GTK_INVALID_LIST_POSITION;
  for (guint i = 0; i < count; ++i) {
    WebKitOptionMenuItem* item = webkit_option_menu_get_item(menu, i);
    const char* label = webkit_option_menu_item_get_label(item);
    labels.push_back(label != nullptr ? label : "");
    if (selected == GTK_INVALID_LIST_POSITION && webkit_option_menu_item_is_selected(item)) selected = i;
  }
  labels.push_back(nullptr);
  GtkStringList* model = gtk_string_list_new(labels.data());
  menus->selection_ = adopt(gtk_single_selection_new(G_LIST_MODEL(model)));  // takes the model
  // With autoselect on, GTK would keep a row selected by itself; with it off the model can hold
  // GTK_INVALID_LIST_POSITION, which onKey reads as no row selected yet.
  gtk_single_selection_set_autoselect(menus->selection_.get(), FALSE);
  gtk_single_selection_set_can_unselect(menus->selection_.get(), TRUE);
  gtk_single_selection_set_selected(menus->selection_.get(), selected);

  GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
  menus->setup_ = SignalConnection(factory, "setup", G_CALLBACK(onSetup), self);
  menus->bind_ = SignalConnection(factory, "bind", G_CALLBACK(onBind), self);
  // The view takes the selection model and the factory.
  GtkWidget* list = gtk_list_view_new(GTK_SELECTION_MODEL(g_object_ref(menus->selection_.get())), factory);
  menus->list_ = GTK_LIST_VIEW(list);
  gtk_list_view_set_single_click_activate(menus->list_, TRUE);
  // The popover's own key handler moves through the rows: the keyboard works whatever has focus.
  gtk_widget_set_focusable(list, FALSE);

  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), kMaxHeight);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), list);
  // The field's width is the least the list asks for: 240 gives 240, 0 gives 1. The -1 leaves the
  // height to the rows, up to kMaxHeight.
  gtk_widget_set_size_request(scroller, std::max(area->width, 1), -1);

  menus->popover_ = retain(GTK_POPOVER(gtk_popover_new()));
  GtkPopover* popover = menus->popover_.get();
  gtk_widget_add_css_class(GTK_WIDGET(popover), "menu");
  gtk_widget_add_css_class(GTK_WIDGET(popover), "option-menu");
  gtk_popover_set_has_arrow(popover, FALSE);
  gtk_popover_set_position(popover, GTK_POS_BOTTOM);
  gtk_popover_set_pointing_to(popover, area);
  gtk_popover_set_child(popover, scroller);
  // A popover attached with gtk_widget_set_parent has to be detached by hand, which close does
  // with gtk_widget_unparent.
  gtk_widget_set_parent(GTK_WIDGET(popover), GTK_WIDGET(menus->view_));

  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  menus->keyPressed_ = SignalConnection(keys, "key-pressed", G_CALLBACK(onKey), self);
  gtk_widget_add_controller(GTK_WIDGET(popover), keys);
  menus->activate_ = SignalConnection(list, "activate", G_CALLBACK(onActivate), self);
  menus->popoverClosed_ = SignalConnection(popover, "closed", G_CALLBACK(onPopoverClosed), self);
  menus->menuClosed_ = SignalConnection(menu, "close", G_CALLBACK(onMenuClosed), self);
  gtk_popover_popup(popover);
  if (selected != GTK_INVALID_LIST_POSITION) {
    gtk_widget_activate_action(list, "list.scroll-to-item", "u", selected);
  }
  return TRUE;
}

// Runs once for a row widget, which may then be bound to one item after another as the list
// scrolls; whatever depends on the item belongs in onBind.
void OptionMenus::onSetup(GtkSignalListItemFactory* /*factory*/, GtkListItem* row, gpointer /*self*/) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  gtk_widget_set_margin_top(label, kRowPadding);
  gtk_widget_set_margin_bottom(label, kRowPadding);
  gtk_widget_set_margin_end(label, 10);
  gtk_list_item_set_child(row, label);
}

void OptionMenus::onBind(GtkSignalListItemFactory* /*factory*/, GtkListItem* row, gpointer self) {
  const auto* menus = static_cast<OptionMenus*>(self);
  GtkWidget* label = gtk_list_item_get_child(row);
  const guint position = gtk_list_item_get_position(row);
  // close moves menu_ out before it drops the rows, so a bind that comes during the teardown stops
  // here.
  if (!menus->menu_ || position >= webkit_option_menu_get_n_items(menus->menu_.get())) return;
  WebKitOptionMenuItem* item = webkit_option_menu_get_item(menus->menu_.get(), position);
  gtk_label_set_text(GTK_LABEL(label), webkit_option_menu_item_get_label(item));
  gtk_widget_set_margin_start(label, webkit_option_menu_item_is_group_child(item) ? 22 : 10);
  const char* tip = webkit_option_menu_item_get_tooltip(item);
  gtk_widget_set_tooltip_text(label, tip != nullptr && *tip != '\0' ? tip : nullptr);
  const bool heading = webkit_option_menu_item_is_group_label(item) != FALSE;
  if (heading) {
    gtk_widget_add_css_class(label, "heading");
  } else {
    // The label may have shown a heading before, so the class has to be taken off again.
    gtk_widget_remove_css_class(label, "heading");
  }
  const bool choosable = menus->choosable(position);
  gtk_list_item_set_activatable(row, choosable);
  gtk_list_item_set_selectable(row, choosable);
  // A heading cannot be chosen but is not greyed out; a disabled item is.
  gtk_widget_set_sensitive(label, heading || choosable);
}

bool OptionMenus::choosable(guint position) const {
  if (!menu_ || position >= webkit_option_menu_get_n_items(menu_.get())) return false;
  WebKitOptionMenuItem* item = webkit_option_menu_get_item(menu_.get(), position);
  return webkit_option_menu_item_is_group_label(item) == FALSE &&
         webkit_option_menu_item_is_enabled(item) != FALSE;
}

void OptionMenus::moveTo(guint from, int step) {
  if (!menu_ || !selection_ || list_ == nullptr) return;
  const auto count = static_cast<long>(webkit_option_menu_get_n_items(menu_.get()));
  // Signed, so a step up from row 0 gives -1 and ends the loop instead of wrapping. With 5 items
  // of which 2 and 3 are disabled, from 2 with step 1 it passes both and selects 4. If nothing
  // choosable is left that way, the selection stays as it was.
  for (long position = from; position >= 0 && position < count; position += step) {
    if (!choosable(static_cast<guint>(position))) continue;
    gtk_single_selection_set_selected(selection_.get(), static_cast<guint>(position));
    gtk_widget_activate_action(GTK_WIDGET(list_), "list.scroll-to-item", "u", static_cast<guint>(position));
    return;
  }
}

void OptionMenus::choose(guint position) {
  if (!popover_) return;
  // This runs inside the list's own activation or key press: the popover is only hidden now, and its rows go
  // once that has returned.
  menuClosed_.disconnect();
  // With both signals off, neither the activation nor the popdown can call close from in here,
  // which would remove the rows while the list is still using them.
  popoverClosed_.disconnect();
  if (menu_ && choosable(position)) webkit_option_menu_activate_item(menu_.get(), position);
  gtk_popover_popdown(popover_.get());
  if (closeSoon_ == 0) closeSoon_ = g_idle_add(&OptionMenus::onCloseSoon, this);
}

gboolean OptionMenus::onCloseSoon(gpointer self) {
  auto* menus = static_cast<OptionMenus*>(self);
  // Cleared first: the source ends by returning G_SOURCE_REMOVE, so close must not remove it as
  // well.
  menus->closeSoon_ = 0;
  menus->close();
  return G_SOURCE_REMOVE;
}

void OptionMenus::onActivate(GtkListView* /*list*/, guint position, gpointer self) {
  static_cast<OptionMenus*>(self)->choose(position);
}

gboolean OptionMenus::onKey(GtkEventControllerKey* /*controller*/, guint keyval, guint /*keycode*/,
                            GdkModifierType /*state*/, gpointer self) {
  auto* menus = static_cast<OptionMenus*>(self);
  if (!menus->menu_ || !menus->selection_) return FALSE;
  const guint count = webkit_option_menu_get_n_items(menus->menu_.get());
  const guint selected = gtk_single_selection_get_selected(menus->selection_.get());
  const bool none = selected == GTK_INVALID_LIST_POSITION;
  switch (keyval) {
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      menus->moveTo(none ? 0 : selected + 1, 1);
      return TRUE;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      if (none) {
        menus->moveTo(count - 1, -1);
      } else if (selected > 0) {
        menus->moveTo(selected - 1, -1);
      }
      return TRUE;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      // With 25 rows, 3 goes to 13, and 20 goes to 24, the last; the search for a choosable row
      // then runs downwards.
      menus->moveTo(none ? 0 : std::min(count - 1, selected + kPageRows), 1);
      return TRUE;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
      // From 13 this goes to 3; a row below 10 goes to 0, because the unsigned subtraction would
      // wrap. The search runs downwards, so a disabled row gives the next choosable one below it.
      menus->moveTo(none || selected < kPageRows ? 0 : selected - kPageRows, 1);
      return TRUE;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      menus->moveTo(0, 1);
      return TRUE;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      if (count > 0) menus->moveTo(count - 1, -1);
      return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
      if (!none) menus->choose(selected);
      return TRUE;
    default:
      return FALSE;  // Escape closes the popover itself
  }
}

// Escape or a click outside ends here: no item was activated, so the page keeps its value.
void OptionMenus::onPopoverClosed(GtkPopover* /*popover*/, gpointer self) {
  static_cast<OptionMenus*>(self)->close();
}

void OptionMenus::onMenuClosed(WebKitOptionMenu* /*menu*/, gpointer self) {
  static_cast<OptionMenus*>(self)->close();
}

void OptionMenus::close() {
  if (closeSoon_ != 0) {
    g_source_remove(closeSoon_);
    closeSoon_ = 0;
  }
  if (!popover_) return;
  // Both are moved out before anything is torn down, so a nested call finds popover_ empty and
  // returns.
  auto popover = std::move(popover_);
  auto menu = std::move(menu_);
  activate_.disconnect();
  keyPressed_.disconnect();
  popoverClosed_.disconnect();
  menuClosed_.disconnect();
  gtk_popover_popdown(popover.get());
  // The rows, the list and its model go now, not whenever the popover itself is finalized.
  gtk_popover_set_child(popover.get(), nullptr);
  list_ = nullptr;
  setup_.disconnect();
  bind_.disconnect();
  selection_.reset();
  gtk_widget_unparent(GTK_WIDGET(popover.get()));
  // WebKit is told last, with menuClosed_ already disconnected, so the menu's close signal does
  // not come back here.
  if (menu) webkit_option_menu_close(menu.get());
}

}  // namespace vorlane::shell
