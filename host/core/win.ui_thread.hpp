#pragma once

#include <chrono>
#include <functional>

#include "result.hpp"

namespace vorlane::win {

// The thread whose message loop runs the window; tasks posted from any thread run there, in
// the order they were posted, whenever that loop dispatches messages.
// Called once on that thread, before anything is posted.
[[nodiscard]] Result<Unit> attachUiThread();

// From any thread. False when no UI thread is attached or the message could not be posted.
bool postToUiThread(std::function<void()> task);
// Runs `task` on the UI thread once `delay` has passed.
bool postToUiThreadAfter(std::chrono::milliseconds delay, std::function<void()> task);

// On the UI thread: dispatches its messages (and so its tasks) until `done` holds or `limit` has
// passed; true when done.
bool pumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace vorlane::win
