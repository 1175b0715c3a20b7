#pragma once

#include <cstdint>

#include "infra/db.hpp"

namespace vorlane::dev {

// Wallets of the demo members and their community topics; runs inside the seeding transaction.
void seedProfile(Db& db, std::int64_t now);

}  // namespace vorlane::dev
