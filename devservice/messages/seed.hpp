#pragma once

#include <cstdint>

#include "infra/db.hpp"

namespace vorlane::dev {

// Conversations between the demo members and sellers, and notices written with markup.
void seedMessages(Db& db, std::int64_t now);

}  // namespace vorlane::dev
