#include "wkg.automation.hpp"

#include <fstream>

#include "core/identity.hpp"
#include "services/opener.hpp"

namespace vorlane::shell {
namespace {

WebKitWebView* answerCreateWebView(WebKitAutomationSession* /*session*/, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

void onAutomationStarted(WebKitWebContext* /*context*/, WebKitAutomationSession* session, gpointer view) {
  static const ProductIdentity identity;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, identity.packageName.data());
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The view outlives every session: the process ends when it goes.
  g_signal_connect(session, "create-web-view", G_CALLBACK(answerCreateWebView), view);
}

}  // namespace

bool automationEnabled() { return true; }

void offerToAutomation(WebKitWebContext* context, WebKitWebView* view) {
  // Suites that check what the page asked the system to open name a file for it.
  if (const char* file = g_getenv("VORLANE_TEST_OPENED_URLS"); file != nullptr && *file != '\0') {
    services::recordOpenedUrlsTo(file);
  }
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect_object(context, "automation-started", G_CALLBACK(onAutomationStarted), view,
                          GConnectFlags(0));
}

void recordScriptDialog(const Json& shown) {
  const char* file = g_getenv("VORLANE_TEST_SCRIPT_DIALOGS");
  if (file == nullptr || *file == '\0') return;
  std::ofstream(file, std::ios::app) << shown.dump() << '\n';
}

}  // namespace vorlane::shell
