#pragma once

#include "infra/db.hpp"

namespace vorlane::dev {

// The member's account settings: notification switches, feedback to support and the
// moderators' answers to reports.
void createSettingsSchema(Db& db);
void dropSettingsSchema(Db& db);

}  // namespace vorlane::dev
