#pragma once

#include <string>
#include <string_view>

namespace vorlane {

// The page's content security policy for a service origin such as "https://127.0.0.1:43117".
// The bridge is a script message handler and assets come from the page's own origin, so
// neither needs a source of its own; injected scripts are user scripts, outside the policy.
[[nodiscard]] std::string contentSecurityPolicy(std::string_view serviceOrigin);

}  // namespace vorlane
