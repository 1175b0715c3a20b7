#pragma once

#include <webkit/webkit.h>

#include <memory>

#include "core/body_paths.hpp"
#include "core/host_context.hpp"

namespace vorlane::shell {

// Serves the asset table on the app scheme, with the page's policy as a response header of
// the page document, and the forwarded bodies' paths through `bodies` (none when null).
// `host` must outlive `context`.
void registerAppScheme(WebKitWebContext* context, const HostContext& host, std::shared_ptr<BodyPaths> bodies);

}  // namespace vorlane::shell
