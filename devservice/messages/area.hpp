#pragma once

#include "infra/area.hpp"

namespace vorlane::dev {

// Notices and chat between members.
Area messagesArea();

}  // namespace vorlane::dev
