#pragma once

#include "infra/area.hpp"

namespace vorlane::dev {

// Second-hand items: regions, categories, listings, favourites, publishing and uploaded photos.
Area marketArea();

}  // namespace vorlane::dev
