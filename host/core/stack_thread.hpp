#pragma once

#include <cstddef>
#include <functional>

#include "result.hpp"

namespace vorlane {

inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
inline constexpr std::string_view kThreadRefusal = "unable to create thread with 8MiB stack";

// Runs `work` on a new thread with a stack of `stackBytes` and waits for it to end.
// Fails with kThreadRefusal when no such thread can be made; whatever `work` throws comes
// back as an error.
[[nodiscard]] Result<Unit> runOnOwnStack(std::size_t stackBytes, const std::function<void()>& work);

}  // namespace vorlane
