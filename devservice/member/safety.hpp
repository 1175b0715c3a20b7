#pragma once

#include <cstdint>
#include <string>

#include "infra/db.hpp"
#include "infra/envelope.hpp"

namespace vorlane::dev {

// The market's own reasons, as the page sends them in either language.
struct MarketReason {
  const char* zh;
  const char* ko;
};
inline constexpr MarketReason kReportReason = {"不当闲置商品", "부적절한 중고 상품"};
inline constexpr MarketReason kBlockReason = {"隐藏卖家内容", "판매자 콘텐츠 숨김"};

// The member's blocks, newest first, as block_list sends them.
json memberBlocks(Db& db, std::int64_t member, bool korean);
// Removes one of the member's own blocks; false when the member holds no block of that id.
bool releaseMemberBlock(Db& db, std::int64_t member, std::int64_t blockId);
// The member's reports with the moderators' state and answer, newest first.
json memberReports(Db& db, std::int64_t member, bool korean);

}  // namespace vorlane::dev
