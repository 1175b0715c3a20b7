#pragma once

#include "infra/area.hpp"

namespace vorlane::dev {

// The member's own pages: profile summary, my posts, tools, settings and safety.
Area memberArea();

}  // namespace vorlane::dev
