#pragma once

#include "infra/area.hpp"

namespace vorlane::dev {

// Members and their sign-in: SMS codes, QR tickets and sessions.
Area authArea();

}  // namespace vorlane::dev
