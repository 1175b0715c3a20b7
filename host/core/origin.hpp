#pragma once

#include <string>
#include <string_view>

namespace vorlane {

// "scheme://authority" of an absolute URL, lower-cased; empty when it has no authority.
[[nodiscard]] std::string originOf(std::string_view url);

// Navigation targets the page may reach inside the window: its own origin, and the blank
// documents that inherit it.
[[nodiscard]] bool navigationAllowed(std::string_view url, std::string_view appOrigin);

}  // namespace vorlane
