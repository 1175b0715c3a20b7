/*
 * Carries tasks from any thread to the one that called attachUiThread(). A task is queued under
 * the mutex and a message to a hidden window wakes that thread, whose window procedure empties the
 * queue. Delayed tasks take the same road first and then wait in a map under their timer's id.
 * Nothing runs unless that thread dispatches messages, in its main loop or in pumpMessagesUntil().
 */
#include "win.ui_thread.hpp"

#include <windows.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace vorlane::win {
namespace {

constexpr UINT kRunTasks = WM_APP + 1;
constexpr wchar_t kClassName[] = L"VorlaneUiThreadTasks";

struct State {
  std::mutex mutex;  // guards everything below
  HWND window = nullptr;
  std::deque<std::function<void()>> tasks;
  std::map<UINT_PTR, std::function<void()>> timed;
  // Starts at 1 because a window timer's id must not be zero.
  UINT_PTR nextTimer = 1;
};

State& state() {
  static State instance;
  return instance;
}

// One message empties the whole queue, so later ones may find nothing to do. The lock is let go
// before task() runs: a task may post another, and locking the mutex twice on one thread is not
// allowed.
void runTasks() {
  for (;;) {
    std::function<void()> task;
    {
      const std::lock_guard guard(state().mutex);
      if (state().tasks.empty()) return;
      task = std::move(state().tasks.front());
      state().tasks.pop_front();
    }
    task();
  }
}

LRESULT CALLBACK onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunTasks) {
    runTasks();
    return 0;
  }
  if (message == WM_TIMER) {
    // Windows timers repeat, so this one is stopped before its task runs; a task that pumps
    // messages would otherwise see it fire again.
    KillTimer(window, wParam);
    std::function<void()> task;
    {
      const std::lock_guard guard(state().mutex);
      const auto it = state().timed.find(wParam);
      // A timer message with no stored task is dropped.
      if (it == state().timed.end()) return 0;
      task = std::move(it->second);
      state().timed.erase(it);
    }
    task();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

Result<Unit> attachUiThread() {
  const std::lock_guard guard(state().mutex);
  // A second call keeps the first window.
  if (state().window != nullptr) return Unit{};
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &onMessage;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kClassName;
  // The class stays registered when creating the window fails, so a later attempt must accept that
  // it already exists.
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return makeError(ErrorKind::platform, "cannot register the UI thread's task window");
  }
  // A message-only window: never shown, it only receives the posted tasks.
  state().window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   windowClass.hInstance, nullptr);
  if (state().window == nullptr)
    return makeError(ErrorKind::platform, "cannot create the UI thread's task window");
  return Unit{};
}

bool postToUiThread(std::function<void()> task) {
  HWND window = nullptr;
  {
    const std::lock_guard guard(state().mutex);
    if (state().window == nullptr) return false;
    window = state().window;
    // Queued before the message is posted, so that the handler finds the task however soon it
    // runs.
    state().tasks.push_back(std::move(task));
  }
  return PostMessageW(window, kRunTasks, 0, 0) != 0;
}

// The result tells only whether the first step was posted. The delay counts from the moment the UI
// thread sets the timer, so a busy thread adds to it.
bool postToUiThreadAfter(std::chrono::milliseconds delay, std::function<void()> task) {
  // A window's timers are set from its own thread.
  return postToUiThread([delay, task = std::move(task)]() mutable {
    auto& shared = state();
    UINT_PTR id = 0;
    {
      const std::lock_guard guard(shared.mutex);
      id = shared.nextTimer++;
      // Stored before SetTimer, so the timer cannot fire without its task.
      shared.timed.emplace(id, std::move(task));
    }
    SetTimer(shared.window, id, static_cast<UINT>(delay.count()), nullptr);
  });
}

bool pumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // `done` is asked before the time is checked, so a limit of zero still gives true when it
  // already holds.
  while (!done()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Waits at most 50 ms at a time, since `done` may change without a message arriving; with 20
    // ms left it waits no longer than 20.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 50)),
                              QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // The quit message is posted again because this loop has taken it from the outer one, which
      // needs it to end.
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        return done();
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

}  // namespace vorlane::win
