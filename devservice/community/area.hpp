#pragma once

#include "infra/area.hpp"

namespace vorlane::dev {

// The neighbourhood feed: posts, comments and likes.
Area communityArea();

}  // namespace vorlane::dev
