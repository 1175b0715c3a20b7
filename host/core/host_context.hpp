#pragma once

#include <span>
#include <string>

#include "assets.hpp"
#include "identity.hpp"
#include "permissions.hpp"
#include "result.hpp"
#include "window_settings.hpp"

namespace vorlane {

// The page's own scheme; its origin is the only one the bridge answers.
inline constexpr std::string_view kAppScheme = "vorlane";
inline constexpr std::string_view kAppOrigin = "vorlane://app";
inline constexpr std::string_view kDevPageOrigin = "http://localhost:1420";

struct HostOptions {
  std::string serviceOrigin;
  std::span<const AssetEntry> assets;
  std::string pageOrigin = std::string(kAppOrigin);  // where the shell serves the table
  bool devPage = false;  // load the page from the Vite dev server instead of the table
};

// Everything fixed before the window opens.
struct HostContext {
  ProductIdentity identity;
  WindowSettings window;
  std::string serviceOrigin;
  std::string contentSecurityPolicy;
  AssetTable assets;
  PermissionSet permissions;
  std::string appOrigin;
  std::string startUrl;
};

[[nodiscard]] Result<HostContext> buildHostContext(const HostOptions& options);

}  // namespace vorlane
