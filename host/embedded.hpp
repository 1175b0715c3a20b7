#pragma once

#include <span>
#include <string_view>

#include "core/assets.hpp"

// Generated at build time by host/tools/embed.cpp.
namespace vorlane::embedded {

std::span<const AssetEntry> pageAssets();
std::string_view bridgeScript();
std::string_view dragRegionScript();
std::string_view linkInterceptorScript();
std::string_view extraCaPem();  // empty: system trust only
std::string_view serviceCertPem();  // the dev service's certificate; empty for a real origin

}  // namespace vorlane::embedded
