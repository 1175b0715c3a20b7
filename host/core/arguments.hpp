#pragma once

#include <string>

#include "command.hpp"
#include "result.hpp"

namespace vorlane {

// Checks the shape of a call's arguments against the bridge contract (host/README.md)
// before the command runs. Unknown keys are ignored.
[[nodiscard]] Result<Unit> checkArguments(const std::string& command, const Json& args);

}  // namespace vorlane
