#pragma once

#include <cstdint>

#include "infra/db.hpp"

namespace vorlane::dev {

// Fills an empty database with the region tree, members, categories, items,
// favourites and notices. Deterministic apart from times, which follow `now`.
void seedDatabase(Db& db, std::int64_t now);

}  // namespace vorlane::dev
