#pragma once

#include <webkit/webkit.h>

#include "core/command.hpp"

namespace vorlane::shell {

// Only the test executable links the real implementation; the release one links the no-op.
[[nodiscard]] bool automationEnabled();

// Lets WebKitWebDriver drive `view`: automation allowed on `context`, and a session's
// request for a view answered with `view`. Call before `view` loads anything.
void offerToAutomation(WebKitWebContext* context, WebKitWebView* view);

// What a page dialog of the host's own showed, as read back from its widgets; suites that
// check it name a file for it (one JSON line a dialog).
void recordScriptDialog(const Json& shown);

}  // namespace vorlane::shell
