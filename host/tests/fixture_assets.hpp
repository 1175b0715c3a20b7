#pragma once

#include <span>

#include "core/assets.hpp"

namespace vorlane::testing {
// Built from host/tests/fixtures/dist by the same generator as the page's table.
std::span<const AssetEntry> fixtureAssets();
}  // namespace vorlane::testing
