/*
 * Takes one message from the page through a fixed chain: caller origin, parsing, permission,
 * argument shape, handler lookup, then the handler itself. The first step that fails settles the
 * call with its error and the rest do not run. Replies go through a shared once-only wrapper, so a
 * handler may answer later and from another thread.
 */
#include "dispatcher.hpp"

#include <atomic>
#include <exception>
#include <memory>

namespace vorlane {
namespace {

// One answer per call: a second one is dropped, and a handler that lets go of its reply
// without answering still settles the page's promise.
class PendingCall {
 public:
  explicit PendingCall(Reply reply) : reply_(std::move(reply)) {}
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  // Runs when the last copy of the reply is gone; after a real answer the flag makes it do
  // nothing.
  ~PendingCall() { answer(makeError(ErrorKind::platform, "the command ended without an answer")); }

  void answer(Result<Json> result) {
    // The atomic exchange lets one caller through even when two threads answer at the same moment.
    if (answered_.exchange(true)) return;
    try {
      reply_(std::move(result));
    } catch (...) {
      // The bridge's own reply path failed; nothing left to tell the page.
    }
  }

 private:
  Reply reply_;
  std::atomic_bool answered_{false};
};

Reply answerOnce(Reply reply) {
  // Reply is a copyable function, so its copies must share one flag; otherwise each copy could
  // answer once.
  auto pending = std::make_shared<PendingCall>(std::move(reply));
  return [pending](Result<Json> result) { pending->answer(std::move(result)); };
}

}  // namespace

Result<BridgeCall> parseBridgeMessage(std::string_view message) {
  // With exceptions turned off, bad JSON comes back as a discarded value.
  Json parsed = Json::parse(message.begin(), message.end(), nullptr, false);
  if (parsed.is_discarded())
    return makeError(ErrorKind::invalid_argument, "malformed bridge message: not JSON");
  if (!parsed.is_object() || !parsed.contains("command") || !parsed["command"].is_string()) {
    return makeError(ErrorKind::invalid_argument, "malformed bridge message: no command name");
  }
  BridgeCall call{parsed["command"].get<std::string>(), Json::object()};
  // Missing or null args leave the empty object in place; an array or text is kept and refused
  // later by the shape check.
  if (const auto it = parsed.find("args"); it != parsed.end() && !it->is_null()) call.args = std::move(*it);
  return call;
}

void Dispatcher::dispatch(std::string_view callerOrigin, std::string_view message,
                          Reply reply) const noexcept {
  auto once = answerOnce(std::move(reply));
  try {
    if (callerOrigin != options_.appOrigin)
      return once(makeError(ErrorKind::refused, std::string(kForeignCallerRefusal)));

    auto call = parseBridgeMessage(message);
    if (!call) return once(call.error());
    // Both names refer into the local call, so a handler that finishes after returning must copy
    // what it needs from the arguments.
    const auto& [command, args] = call.value();

    if (auto allowed = options_.permissions.check(options_.windowLabel, command, args); !allowed) {
      return once(allowed.error());
    }
    if (auto shaped = checkArguments(command, args); !shaped) return once(shaped.error());

    // The window's own commands come first and hide a shared command of the same name.
    const CommandHandler* handler =
        options_.windowCommands ? options_.windowCommands->find(command) : nullptr;
    if (!handler && options_.commands) handler = options_.commands->find(command);
    if (!handler) return once(makeError(ErrorKind::not_found, "unknown command: " + command));

    (*handler)(args, once);
  } catch (const std::exception& e) {
    // If the handler had already answered before it threw, this second answer is dropped.
    once(makeError(ErrorKind::platform, std::string("command failed: ") + e.what()));
  } catch (...) {
    once(makeError(ErrorKind::platform, "command failed"));
  }
}

}  // namespace vorlane
