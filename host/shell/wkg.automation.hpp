#pragma once

#include <webkit/webkit.h>

namespace vorlane::shell {

// Only the test executable links the real implementation; the release one links the no-op.
[[nodiscard]] bool automationEnabled();

// Lets WebKitWebDriver drive `view`: automation allowed on `context`, and a session's
// request for a view answered with `view`. Call before `view` loads anything.
void offerToAutomation(WebKitWebContext* context, WebKitWebView* view);

}  // namespace vorlane::shell
