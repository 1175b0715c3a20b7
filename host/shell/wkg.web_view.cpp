#include "wkg.web_view.hpp"

#include <string>
#include <utility>

#include "core/log.hpp"
#include "core/origin.hpp"
#include "embedded.hpp"
#include "wkg.automation.hpp"
#include "wkg.scheme.hpp"
#include "wkg.service_trust.hpp"

namespace vorlane::shell {
namespace {

void addTopFrameScript(WebKitUserContentManager* manager, std::string_view source) {
  const std::string text(source);
  WebKitUserScript* script =
      webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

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

// Before the page has given a text: the desktop's language, Chinese unless it is Korean.
HostLanguage systemLanguage() {
  const char* const* names = g_get_language_names();
  return names && names[0] && std::string_view(names[0]).starts_with("ko") ? HostLanguage::korean
                                                                           : HostLanguage::chinese;
}

const char* terminationText(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed or was killed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "went over its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      break;
  }
  return "was ended";
}

}  // namespace

WebView::WebView(const WebViewOptions& options)
    : host_(*options.host),
      onGiveUp_(options.onGiveUp),
      context_(adopt(webkit_web_context_new())),
      session_(adopt(webkit_network_session_new(options.dataDir.c_str(), options.cacheDir.c_str()))),
      content_(adopt(webkit_user_content_manager_new())),
      language_(systemLanguage()) {
  if (!host_.startUrl.starts_with(kDevPageOrigin))
    registerAppScheme(context_.get(), host_, options.commands->bodyPaths());

  // Bridge first: the other scripts reach the host through it.
  addTopFrameScript(content_.get(), embedded::bridgeScript());
  addTopFrameScript(content_.get(), embedded::linkInterceptorScript());
  addTopFrameScript(content_.get(), embedded::dragRegionScript());

  auto settings = adopt(pageSettings());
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
  loadChanged_ = SignalConnection(view_.get(), "load-changed", G_CALLBACK(onLoadChanged), this);
  processTerminated_ =
      SignalConnection(view_.get(), "web-process-terminated", G_CALLBACK(onProcessTerminated), this);
}

WebView::~WebView() {
  closing_ = true;  // a failure dialog still open answers nothing now
  failureDialog_.reset();
  policy_.disconnect();
  contextMenu_.disconnect();
  loadChanged_.disconnect();
  processTerminated_.disconnect();
  dialogs_.reset();
  optionMenus_.reset();
  bridge_.reset();
}

void WebView::load() {
  loading_ = log::Stopwatch();
  webkit_web_view_load_uri(view_.get(), host_.startUrl.c_str());
}

void WebView::onLoadChanged(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) {
  auto* web = static_cast<WebView*>(self);
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (!web->loadedOnce_) {
    web->loadedOnce_ = true;
    log::info("start: first page load in " + std::to_string(web->loading_.ms()) + " ms");
  }
  if (web->reloading_) {
    web->reloading_ = false;
    log::info("page: loaded again in " + std::to_string(web->loading_.ms()) + " ms");
  }
}

void WebView::onProcessTerminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason reason,
                                  gpointer self) {
  auto* web = static_cast<WebView*>(self);
  const auto step = web->recovery_.processGone(PageRecovery::Clock::now());
  log::warning(std::string("page: the web process ") + terminationText(reason) + " (" +
               std::to_string(web->recovery_.recentDeaths()) + " within a minute)");
  if (step == PageRecovery::Step::askPerson) {
    log::error("page: it keeps failing; no more reloads until the person asks");
    web->askPerson();
    return;
  }
  // From the start, as a fresh run: the session is in the vault, drafts in local storage.
  web->reloading_ = true;
  web->load();
}

void WebView::askPerson() {
  GtkRoot* root = gtk_widget_get_root(widget());
  if (!GTK_IS_WINDOW(root)) return;
  const auto notice = pageFailureNotice(language_, log::file());
  ScriptDialogLayout layout{.title = notice.title,
                            .message = notice.message,
                            .entry = std::nullopt,
                            .cancelLabel = notice.quitLabel,
                            .acceptLabel = notice.retryLabel};
  // Never dropped from inside its own answer: the next failure or the view's end does it.
  failureDialog_.reset();
  failureDialog_ = std::make_unique<ScriptDialogWindow>(
      GTK_WINDOW(root), layout, [this](bool retry, std::string /*entry*/) { personAnswered(retry); });
  recordScriptDialog(failureDialog_->describe());
}

void WebView::personAnswered(bool retry) {
  if (closing_) return;
  if (!retry) {
    log::error("page: the person chose to quit");
    if (onGiveUp_) onGiveUp_();
    return;
  }
  log::info("page: trying again, as asked");
  recovery_.startAfresh();
  reloading_ = true;
  load();
}

// Only the editing entries, in the page's language; no links, reload or inspector.
gboolean WebView::onContextMenu(WebKitWebView* /*view*/, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                                gpointer self) {
  const auto& labels = static_cast<WebView*>(self)->editLabels_;
  const auto actions =
      editMenuActions(webkit_hit_test_result_context_is_editable(hit) != FALSE,
                      webkit_hit_test_result_context_is_selection(hit) != FALSE, labels.has_value());
  if (actions.empty()) return TRUE;  // no menu at all
  webkit_context_menu_remove_all(menu);
  for (const auto action : actions) {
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
