#pragma once

#include <cstdint>
#include <string>

#include "infra/db.hpp"

namespace vorlane::dev {

// The member's ledgers, recharge cards, point rules, voucher templates, friends and
// mall-product favourites.
void createMemberToolsSchema(Db& db);
void dropMemberToolsSchema(Db& db);
// Cards, ledgers, rules, templates, friends and favourites of the demo members; runs
// inside the seeding transaction after the wallets, the mall and the community.
void seedMemberTools(Db& db, std::int64_t now);

// Counts the profile shows: everything the favourites list holds, friends not blocked,
// vouchers still usable.
struct MemberToolCounts {
  std::int64_t favorites = 0;
  std::int64_t friends = 0;
  std::int64_t vouchers = 0;
};
MemberToolCounts memberToolCounts(Db& db, std::int64_t member, std::int64_t now);

// Moves the member's balance or points and writes the ledger line; callers hold a transaction.
void addBalance(Db& db, std::int64_t member, const std::string& type, double amount, const std::string& zh,
                const std::string& ko, std::int64_t now);
void addPoints(Db& db, std::int64_t member, const std::string& stage, std::int64_t points,
               const std::string& zh, const std::string& ko, std::int64_t now);

// Whether the id names a mall product; when it does the member's favourite of it is gone.
bool removeProductFavorite(Db& db, std::int64_t member, std::int64_t productId);

// "2026-12-15 08:30" in China Standard Time, the region's only time zone.
std::string toolTimeText(std::int64_t seconds);
std::string toolDayText(std::int64_t seconds);

}  // namespace vorlane::dev
