#pragma once

#include <cstdint>

#include "infra/db.hpp"

namespace vorlane::dev {

// Reports with the moderators' answers and a few blocks of the demo members; runs inside the
// seeding transaction, after the market's items.
void seedSettings(Db& db, std::int64_t now);

}  // namespace vorlane::dev
