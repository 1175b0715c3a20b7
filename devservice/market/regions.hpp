#pragma once

#include <cstdint>

#include "infra/seed_random.hpp"

namespace vorlane::dev {

// Where a seeded member or item is at home: most neighbours live in Yanji's districts, the rest
// in the other towns.
std::int64_t pickHomeRegion(SeedRandom& random);

}  // namespace vorlane::dev
