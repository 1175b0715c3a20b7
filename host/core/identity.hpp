/*
 * Keeps the product's names, version and description as default member values, so an empty
 * initialiser, as in buildHostContext, yields the full identity.
 */
#pragma once

#include <string_view>

namespace vorlane {

// Product identity, compiled in.
struct ProductIdentity {
  std::string_view productName = "Vorlane";
  std::string_view version = "0.1.0";
  std::string_view identifier = "com.vorlane.desktop";
  std::string_view packageName = "vorlane-desktop";
  std::string_view authors = "Vorlane";
  std::string_view description = "Vorlane desktop application for macOS and Windows";
};

}  // namespace vorlane
