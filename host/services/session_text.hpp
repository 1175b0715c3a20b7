#pragma once

#include <cstddef>
#include <string_view>

#include "../core/result.hpp"

namespace vorlane::services {

// Far above any real session, far below what the session bus drops a client for.
inline constexpr std::size_t kMaxSessionTextBytes = std::size_t{1} << 20;

// Whether a session text may be saved: not blank, at most the limit, and text
// that reads back (UTF-8 without NUL). Checked before the store is touched.
[[nodiscard]] Result<Unit> checkSessionText(std::string_view text);

}  // namespace vorlane::services
