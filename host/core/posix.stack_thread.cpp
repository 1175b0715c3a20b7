/*
 * Runs a callable on a new pthread with a chosen stack size and blocks the caller until it has
 * ended. A Job on the caller's stack takes the work in and brings a failure out, which holds only
 * because the thread is joined before the function returns.
 */
#include <pthread.h>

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

// No exception may leave a thread's start function, since that would end the process, so both
// handlers turn it into an Error.
void* runJob(void* raw) {
  auto* job = static_cast<Job*>(raw);
  try {
    (*job->work)();
  } catch (const std::exception& e) {
    job->failure = makeError(ErrorKind::platform, e.what());
  } catch (...) {
    job->failure = makeError(ErrorKind::platform, "unknown failure");
  }
  return nullptr;
}

// Destroys the attributes only when their initialisation succeeded.
class ThreadAttr {
 public:
  ThreadAttr() { ok_ = pthread_attr_init(&attr_) == 0; }
  ~ThreadAttr() {
    if (ok_) pthread_attr_destroy(&attr_);
  }
  ThreadAttr(const ThreadAttr&) = delete;
  ThreadAttr& operator=(const ThreadAttr&) = delete;
  [[nodiscard]] bool ok() const { return ok_; }
  pthread_attr_t* get() { return &attr_; }

 private:
  pthread_attr_t attr_{};
  bool ok_ = false;
};

}  // namespace

Result<Unit> runOnOwnStack(std::size_t stackBytes, const std::function<void()>& work) {
  ThreadAttr attr;
  // The system refuses some sizes, such as one below its minimum stack.
  if (!attr.ok() || pthread_attr_setstacksize(attr.get(), stackBytes) != 0) {
    return makeError(ErrorKind::platform, std::string(kThreadRefusal));
  }
  Job job{&work, std::nullopt};
  pthread_t thread{};
  if (pthread_create(&thread, attr.get(), runJob, &job) != 0) {
    return makeError(ErrorKind::platform, std::string(kThreadRefusal));
  }
  pthread_join(thread, nullptr);
  if (job.failure) return *job.failure;
  return Unit{};
}

}  // namespace vorlane
