#pragma once

#include <chrono>
#include <functional>

namespace vorlane::testing {

// Dispatches the UI thread's messages until `done` holds or `limit` has passed; true when done.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace vorlane::testing
