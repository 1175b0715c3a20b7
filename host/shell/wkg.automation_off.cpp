#include "wkg.automation.hpp"

namespace vorlane::shell {

bool automationEnabled() { return false; }

void offerToAutomation(WebKitWebContext* /*context*/, WebKitWebView* /*view*/) {}

}  // namespace vorlane::shell
