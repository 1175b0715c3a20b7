#pragma once

#include <webkit/webkit.h>

#include <string_view>

namespace vorlane::shell {

// The web view loads service images straight from the service origin. A build
// for the dev service gives it that service's certificate; it is trusted for
// the service host only, and only when the compiled-in authority issued it
// for that host. Empty texts (a build for a real origin) change nothing.
// True when the certificate is now trusted.
bool trustServiceCertificate(WebKitNetworkSession* session, std::string_view serviceOrigin,
                             std::string_view authorityPem, std::string_view certificatePem);

}  // namespace vorlane::shell
