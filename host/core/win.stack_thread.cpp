/*
 * Runs a callable on a new Windows thread with a chosen stack reservation and blocks the caller
 * until it has ended. The Job lives on the caller's stack and is shared with the thread by
 * pointer, so the wait must come before any return once the thread exists.
 */
#include <windows.h>

#include <exception>
#include <optional>
#include <string>

#include "stack_thread.hpp"

namespace vorlane {
namespace {

struct Job {
  const std::function<void()>* work;
  std::optional<Error> failure;
};

// An exception that left the thread's entry function would end the process; it is kept in the Job
// for the caller instead.
DWORD WINAPI runJob(void* raw) {
  auto* job = static_cast<Job*>(raw);
  try {
    (*job->work)();
  } catch (const std::exception& e) {
    job->failure = makeError(ErrorKind::platform, e.what());
  } catch (...) {
    job->failure = makeError(ErrorKind::platform, "unknown failure");
  }
  return 0;
}

// Closes the handle on every way out; CreateThread reports failure as null, hence the test.
struct ThreadHandle {
  explicit ThreadHandle(HANDLE value) : handle(value) {}
  ThreadHandle(const ThreadHandle&) = delete;
  ThreadHandle& operator=(const ThreadHandle&) = delete;
  ~ThreadHandle() {
    if (handle != nullptr) CloseHandle(handle);
  }
  HANDLE handle;
};

}  // namespace

Result<Unit> runOnOwnStack(std::size_t stackBytes, const std::function<void()>& work) {
  Job job{&work, std::nullopt};
  // The size is the stack's reservation, as the executable's own default would be.
  const ThreadHandle thread(
      CreateThread(nullptr, stackBytes, &runJob, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (thread.handle == nullptr) return makeError(ErrorKind::platform, std::string(kThreadRefusal));
  WaitForSingleObject(thread.handle, INFINITE);
  if (job.failure) return *job.failure;
  return Unit{};
}

}  // namespace vorlane
