/*
 * Checks the host options and derives from them the values that stay fixed while the window is
 * open. Both checks come before any part of the context is built, so the content security policy
 * and the permission set rest on a service origin that has passed.
 */
#include "host_context.hpp"

#include "csp.hpp"
#include "scope.hpp"

namespace vorlane {

Result<HostContext> buildHostContext(const HostOptions& options) {
  // An https origin is in its own scope; anything else cannot be forwarded to at all.
  if (!urlInScope(options.serviceOrigin, options.serviceOrigin + "/")) {
    return makeError(ErrorKind::invalid_argument,
                     "service origin is not an https origin: " + options.serviceOrigin);
  }
  AssetTable assets(options.assets);
  // The dev server brings its own page, so an empty asset table is fine then.
  if (!options.devPage && !assets.find("/index.html")) {
    return makeError(ErrorKind::not_found, "the asset table has no /index.html");
  }

  WindowSettings window;
  const std::string appOrigin = options.devPage ? std::string(kDevPageOrigin) : options.pageOrigin;
  // The start address is the origin plus "/" for the dev page, and the origin, "/" and
  // `window.page` otherwise.
  return HostContext{
      .identity = {},
      .window = window,
      .serviceOrigin = options.serviceOrigin,
      .contentSecurityPolicy = contentSecurityPolicy(options.serviceOrigin),
      .assets = assets,
      .permissions = PermissionSet::forMainWindow(options.serviceOrigin),
      .appOrigin = appOrigin,
      .startUrl = appOrigin + "/" + (options.devPage ? std::string() : std::string(window.page)),
  };
}

}  // namespace vorlane
