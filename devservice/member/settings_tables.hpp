#pragma once

#include "infra/db.hpp"

namespace vorlane::dev {

// The member's account settings and safety: notification switches, feedback to support,
// reports with the moderators' answers, and blocks.
void createSettingsSchema(Db& db);
void dropSettingsSchema(Db& db);

}  // namespace vorlane::dev
