#pragma once

#include <string_view>

#include "infra/db.hpp"

namespace vorlane::dev {

// The member-side tables: wallets and community topics.
void createProfileSchema(Db& db);
void dropProfileSchema(Db& db);

// Whether a table exists; counts read from tables that other modules bring in later.
bool tableExists(Db& db, std::string_view name);

}  // namespace vorlane::dev
