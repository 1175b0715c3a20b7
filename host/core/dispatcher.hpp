#pragma once

#include <string>
#include <string_view>

#include "arguments.hpp"
#include "command.hpp"
#include "permissions.hpp"
#include "result.hpp"

namespace vorlane {

// One page call as the bridge script sends it: {"command": name, "args": {...}}.
struct BridgeCall {
  std::string command;
  Json args;
};

[[nodiscard]] Result<BridgeCall> parseBridgeMessage(std::string_view message);

struct DispatcherOptions {
  std::string appOrigin;    // the only origin whose calls are taken
  std::string windowLabel;  // the window the calls come from
  PermissionSet permissions;
  const CommandTable* commands;        // services and session commands
  const CommandTable* windowCommands;  // the window shell's own (drag region)
};

// Checks and runs page calls: caller origin, permission set, arguments, then the command.
// Every call is answered exactly once through `reply`, whatever the command does.
class Dispatcher {
 public:
  explicit Dispatcher(DispatcherOptions options) : options_(std::move(options)) {}

  void dispatch(std::string_view callerOrigin, std::string_view message, Reply reply) const noexcept;

 private:
  DispatcherOptions options_;
};

inline constexpr std::string_view kForeignCallerRefusal = "calls are only accepted from the app's own page";

}  // namespace vorlane
