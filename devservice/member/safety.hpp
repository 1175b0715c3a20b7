#pragma once

#include <cstdint>
#include <string>

#include "infra/db.hpp"
#include "infra/envelope.hpp"

namespace vorlane::dev {

// The member's blocks, newest first, as block_list sends them.
json memberBlocks(Db& db, std::int64_t member, bool korean);
// Removes one of the member's own blocks; false when the member holds no block of that id.
bool releaseMemberBlock(Db& db, std::int64_t member, std::int64_t blockId);
// The member's reports with the moderators' state and answer, newest first.
json memberReports(Db& db, std::int64_t member, bool korean);

}  // namespace vorlane::dev
