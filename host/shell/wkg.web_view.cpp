/*
 * Builds the page's web view and decides where it may navigate and what its right-click menu
 * shows. The constructor prepares the context, session and script manager, creates the view from
 * them, then attaches the bridge, dialogs and signal handlers; load() starts the page only after
 * that. The signal callbacks get `this` as a raw pointer, so the destructor cuts them off before
 * anything they use goes away.
 */
#include "wkg.web_view.hpp"

#include <string>
#include <utility>

#include "core/origin.hpp"
#include "embedded.hpp"
#include "wkg.automation.hpp"
#include "wkg.scheme.hpp"
#include "wkg.service_trust.hpp"

namespace vorlane::shell {
namespace {

// The copy gives WebKit the terminating null a string_view need not have. The manager keeps its
// own reference to the script, so ours is dropped. The two null lists mean no restriction by URL.
void addTopFrameScript(WebKitUserContentManager* manager, std::string_view source) {
  const std::string text(source);
  WebKitUserScript* script =
      webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// The caller owns the returned reference and takes it over with adopt.
WebKitSettings* pageSettings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // The page is flat UI without heavy animation; the GL compositor only adds
  // frame latency on software GL and fails on some drivers.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

}  // namespace

// `options.host` and `options.commands` are dereferenced unchecked, so neither may be null. The
// host context is held by reference and must outlive this object.
WebView::WebView(const WebViewOptions& options)
    : host_(*options.host),
      context_(adopt(webkit_web_context_new())),
      session_(adopt(webkit_network_session_new(options.dataDir.c_str(), options.cacheDir.c_str()))),
      content_(adopt(webkit_user_content_manager_new())) {
  // A page from the dev origin is not served from the asset table, so the scheme is left out for
  // it. Otherwise it has to be registered before the first load.
  if (!host_.startUrl.starts_with(kDevPageOrigin))
    registerAppScheme(context_.get(), host_, options.commands->bodyPaths());

  // Bridge first: the other scripts reach the host through it.
  addTopFrameScript(content_.get(), embedded::bridgeScript());
  addTopFrameScript(content_.get(), embedded::linkInterceptorScript());
  addTopFrameScript(content_.get(), embedded::dragRegionScript());

  auto settings = adopt(pageSettings());
  // The context, session and script manager can only be given at construction. g_object_ref_sink
  // turns the widget's floating reference into one held here, so a container that takes the view
  // adds its own.
  view_ = GObjectPtr<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref_sink(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "network-session", session_.get(),
                   "user-content-manager", content_.get(), "settings", settings.get(),
                   "is-controlled-by-automation", automationEnabled() ? TRUE : FALSE, nullptr))));
  offerToAutomation(context_.get(), view_.get());
  // The session the view really uses: under automation that is the driver's own.
  trustServiceCertificate(webkit_web_view_get_network_session(view_.get()), host_.serviceOrigin,
                          embedded::extraCaPem(), embedded::serviceCertPem());

  bridge_ = std::make_unique<Bridge>(content_.get(), view_.get(),
                                     Dispatcher(DispatcherOptions{
                                         .appOrigin = host_.appOrigin,
                                         .windowLabel = std::string(host_.window.label),
                                         .permissions = host_.permissions,
                                         .commands = options.commands,
                                         .windowCommands = options.windowCommands,
                                     }));
  dialogs_ = std::make_unique<ScriptDialogs>(view_.get(), std::string(host_.identity.productName));
  optionMenus_ = std::make_unique<OptionMenus>(view_.get());
  policy_ = SignalConnection(view_.get(), "decide-policy", G_CALLBACK(onDecidePolicy), this);
  contextMenu_ = SignalConnection(view_.get(), "context-menu", G_CALLBACK(onContextMenu), this);
}

// The dialogs go while the view still exists, because an open one is answered on the way out.
WebView::~WebView() {
  policy_.disconnect();
  contextMenu_.disconnect();
  dialogs_.reset();
  optionMenus_.reset();
  bridge_.reset();
}

void WebView::load() { webkit_web_view_load_uri(view_.get(), host_.startUrl.c_str()); }

// Only the editing entries, in the page's language; no links, reload or inspector.
gboolean WebView::onContextMenu(WebKitWebView* /*view*/, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                                gpointer self) {
  const auto& labels = static_cast<WebView*>(self)->editLabels_;
  const auto actions =
      editMenuActions(webkit_hit_test_result_context_is_editable(hit) != FALSE,
                      webkit_hit_test_result_context_is_selection(hit) != FALSE, labels.has_value());
  // The loop below dereferences `labels` unchecked; it relies on an empty list when the page has
  // given no labels.
  if (actions.empty()) return TRUE;  // no menu at all
  webkit_context_menu_remove_all(menu);
  for (const auto action : actions) {
    // The explicit return type keeps the label a reference into editLabels_; a deduced pair would
    // copy the string.
    const auto [stock, label] = [&]() -> std::pair<WebKitContextMenuAction, const std::string&> {
      switch (action) {
        case EditAction::cut:
          return {WEBKIT_CONTEXT_MENU_ACTION_CUT, labels->cut};
        case EditAction::copy:
          return {WEBKIT_CONTEXT_MENU_ACTION_COPY, labels->copy};
        case EditAction::paste:
          return {WEBKIT_CONTEXT_MENU_ACTION_PASTE, labels->paste};
        case EditAction::selectAll:
          break;
      }
      return {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, labels->selectAll};
    }();
    webkit_context_menu_append(
        menu, webkit_context_menu_item_new_from_stock_action_with_label(stock, label.c_str()));
  }
  return FALSE;
}

gboolean WebView::onDecidePolicy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self) {
  auto* web = static_cast<WebView*>(self);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // FALSE leaves the decision to WebKit, which lets the navigation go on. A missing URI is
      // refused like a foreign one.
      if (uri && navigationAllowed(uri, web->host_.appOrigin)) return FALSE;
      // Leaving our origin is refused; opening links outside is the link interceptor's job.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);  // one window only
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace vorlane::shell
