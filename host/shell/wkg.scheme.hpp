#pragma once

#include <webkit/webkit.h>

#include "core/host_context.hpp"

namespace vorlane::shell {

// Serves the asset table on the app scheme, with the page's policy as a response header of
// the page document. `host` must outlive `context`.
void registerAppScheme(WebKitWebContext* context, const HostContext& host);

}  // namespace vorlane::shell
