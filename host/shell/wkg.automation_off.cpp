#include "wkg.automation.hpp"

namespace vorlane::shell {

bool automationEnabled() { return false; }

void offerToAutomation(WebKitWebContext* /*context*/, WebKitWebView* /*view*/) {}

void recordScriptDialog(const Json& /*shown*/) {}

}  // namespace vorlane::shell
