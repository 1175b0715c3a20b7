#include <deque>
#include <memory>

#include "../core/log.hpp"
#include "credential_store.hpp"
#include "json_args.hpp"
#include "services.hpp"
#include "session_text.hpp"

namespace vorlane::services {
namespace {

constexpr std::string_view kService = "com.vorlane.desktop";
constexpr std::string_view kAccount = "v1-auth-session";

// The store's failures go to the log (its own texts, never the session's); the page gets them too.
Reply loggingFailures(std::string_view what, Reply reply) {
  return [what, reply = std::move(reply)](Result<Json> result) {
    if (!result)
      log::warning("vault: " + std::string(what) + " failed: " + log::safeText(result.error().message));
    reply(std::move(result));
  };
}

// The session commands run one at a time in the order they came; each waits
// for the store without blocking the UI thread. UI thread only.
class SessionQueue : public std::enable_shared_from_this<SessionQueue> {
 public:
  using Job = std::function<void(CredentialEntry&, Reply)>;

  void push(Job job, Reply reply) {
    waiting_.push_back({std::move(job), std::move(reply)});
    if (!running_) runNext();
  }

 private:
  struct Waiting {
    Job job;
    Reply reply;
  };

  void runNext() {
    if (waiting_.empty()) {
      running_ = false;
      return;
    }
    running_ = true;
    auto next = std::move(waiting_.front());
    waiting_.pop_front();
    // Every command opens the entry anew; nothing is cached between calls.
    auto entry = openCredentialEntry(kService, kAccount);
    if (!entry) {
      next.reply(entry.error());
      return runNext();
    }
    std::weak_ptr<SessionQueue> self = weak_from_this();
    next.job(*entry.value(), [self, reply = std::move(next.reply)](Result<Json> result) {
      reply(std::move(result));
      if (auto queue = self.lock()) queue->runNext();
    });
  }

  std::deque<Waiting> waiting_;
  bool running_ = false;
};

template <class T>
CredentialEntry::Done<T> answerWith(Reply reply, Result<Json> (*toJson)(Result<T>)) {
  return [reply = std::move(reply), toJson](Result<T> result) { reply(toJson(std::move(result))); };
}

Result<Json> toNull(Result<Unit> result) {
  if (!result) return result.error();
  return Json(nullptr);
}

Result<Json> toText(Result<std::optional<std::string>> stored) {
  if (!stored) return stored.error();
  if (!stored.value()) return Json(nullptr);
  return Json(std::move(*stored.value()));
}

}  // namespace

void registerSessionCommands(CommandTable& table) {
  auto queue = std::make_shared<SessionQueue>();

  table.add("save_auth_session", [queue](const Json& args, Reply reply) {
    auto sessionJson = stringArg(args, "sessionJson");
    if (!sessionJson) return reply(sessionJson.error());
    // A refused text never reaches the store; its answer still keeps its place in the line.
    queue->push(
        [text = std::move(sessionJson.value())](CredentialEntry& entry, Reply done) mutable {
          if (auto allowed = checkSessionText(text); !allowed) return done(allowed.error());
          entry.save(std::move(text), answerWith<Unit>(std::move(done), &toNull));
        },
        loggingFailures("save", std::move(reply)));
  });

  table.add("load_auth_session", [queue](const Json&, Reply reply) {
    queue->push(
        [](CredentialEntry& entry, Reply done) {
          entry.load(answerWith<std::optional<std::string>>(std::move(done), &toText));
        },
        loggingFailures("load", std::move(reply)));
  });

  table.add("clear_auth_session", [queue](const Json&, Reply reply) {
    queue->push(
        [](CredentialEntry& entry, Reply done) { entry.clear(answerWith<Unit>(std::move(done), &toNull)); },
        loggingFailures("clear", std::move(reply)));
  });
}

}  // namespace vorlane::services
