/*
 * Keeps the tables behind the member's tools and the operations that work on them. addBalance and
 * addPoints change the wallet and its log together, memberToolCounts gathers the profile's three
 * numbers, and the two time functions share one formatter. Several statements use tables that
 * other schemas create, such as member_wallets, favorites and mall_products, so those must exist
 * before these functions are called.
 */
#include "member/member_tools.hpp"

#include <ctime>
#include <string_view>

namespace vorlane::dev {

namespace {

// Every table in kSchema needs its name here too, or a drop would leave it behind with its rows.
constexpr std::string_view kTables[] = {"recharge_cards", "recharge_failures", "balance_log",
                                        "points_log",     "points_rules",      "voucher_templates",
                                        "member_friends", "product_favorites"};

// used_by stays NULL until a card is used, and the list of unused cards relies on that. The pair
// keys of member_friends and product_favorites rule out duplicates, and a friendship is stored per
// direction, as member and friend.
constexpr std::string_view kSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS recharge_cards (
      sn TEXT PRIMARY KEY, amount REAL NOT NULL, used_by INTEGER, used_at INTEGER NOT NULL DEFAULT 0))",
    // Card numbers a member tried that name no card, for the lock-out.
    R"(CREATE TABLE IF NOT EXISTS recharge_failures (member_id INTEGER NOT NULL, at INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS balance_log (
      id INTEGER PRIMARY KEY, member_id INTEGER NOT NULL, type TEXT NOT NULL, amount REAL NOT NULL,
      desc_zh TEXT NOT NULL, desc_ko TEXT NOT NULL, created_at INTEGER NOT NULL))",
    "CREATE INDEX IF NOT EXISTS balance_log_member ON balance_log (member_id, created_at)",
    R"(CREATE TABLE IF NOT EXISTS points_log (
      id INTEGER PRIMARY KEY, member_id INTEGER NOT NULL, stage TEXT NOT NULL, points INTEGER NOT NULL,
      desc_zh TEXT NOT NULL, desc_ko TEXT NOT NULL, created_at INTEGER NOT NULL))",
    "CREATE INDEX IF NOT EXISTS points_log_member ON points_log (member_id, created_at)",
    R"(CREATE TABLE IF NOT EXISTS points_rules (name TEXT PRIMARY KEY, value INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS voucher_templates (
      id INTEGER PRIMARY KEY, store_id INTEGER NOT NULL, title_zh TEXT NOT NULL, title_ko TEXT NOT NULL,
      price REAL NOT NULL, min_amount REAL NOT NULL, points INTEGER NOT NULL, each_limit INTEGER NOT NULL,
      total INTEGER NOT NULL, given INTEGER NOT NULL, end_at INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS member_friends (
      member_id INTEGER NOT NULL, friend_id INTEGER NOT NULL, alias TEXT NOT NULL DEFAULT '',
      status TEXT NOT NULL, created_at INTEGER NOT NULL, PRIMARY KEY (member_id, friend_id)))",
    R"(CREATE TABLE IF NOT EXISTS product_favorites (
      member_id INTEGER NOT NULL, product_id INTEGER NOT NULL, created_at INTEGER NOT NULL,
      PRIMARY KEY (member_id, product_id)))",
};

// Adds the eight hours of China Standard Time and then formats as UTC, so the host's own time zone
// has no effect. For example, 57600 (16:00 UTC) becomes 86400 and reads "1970-01-02 00:00". The
// buffer must hold the text and its closing zero; the longest pattern in use gives 16 characters.
std::string formatted(std::int64_t seconds, const char* pattern) {
  std::time_t local = static_cast<std::time_t>(seconds + 8 * 3600);
  std::tm parts{};
  gmtime_r(&local, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, pattern, &parts);
  return buffer;
}

}  // namespace

void createMemberToolsSchema(Db& db) {
  for (auto sql : kSchema) db.exec(sql);
}

void dropMemberToolsSchema(Db& db) {
  // Names from the fixed list above only.
  for (auto table : kTables) db.exec("DROP TABLE IF EXISTS " + std::string(table));
}

MemberToolCounts memberToolCounts(Db& db, std::int64_t member, std::int64_t now) {
  MemberToolCounts counts;
  // Three kinds are added up: market items, mall products and liked community entries. ?1 is bound
  // once and used in all three subqueries.
  counts.favorites = db.scalar(
                           "SELECT (SELECT COUNT(*) FROM favorites WHERE member_id = ?1) + "
                           "(SELECT COUNT(*) FROM product_favorites WHERE member_id = ?1) + "
                           "(SELECT COUNT(*) FROM community_likes WHERE member_id = ?1)",
                           {member})
                         .value_or(0);
  // Only the member's own blocks hide a friend; being blocked by the friend does not change the
  // count.
  counts.friends = db.scalar(
                         "SELECT COUNT(*) FROM member_friends f WHERE f.member_id = ?1 AND NOT EXISTS "
                         "(SELECT 1 FROM blocks b WHERE b.member_id = ?1 AND b.target_id = f.friend_id)",
                         {member})
                       .value_or(0);
  // The LEFT JOIN keeps vouchers whose template no longer exists, and these count as having no end
  // date. A voucher whose end_at equals now still counts.
  counts.vouchers =
      db.scalar(
            "SELECT COUNT(*) FROM member_vouchers v LEFT JOIN voucher_templates t ON t.id = "
            "v.template_id WHERE v.member_id = ? AND v.used = 0 AND (t.id IS NULL OR t.end_at >= ?)",
            {member, now})
          .value_or(0);
  return counts;
}

// The first movement creates the wallet with this amount, and later ones add to it. A negative
// amount takes money off: a balance of 20 with -5 becomes 15, and the log line holds -5. Without
// the caller's transaction, a failure between the two statements would leave a wallet change with
// no log line.
void addBalance(Db& db, std::int64_t member, const std::string& type, double amount, const std::string& zh,
                const std::string& ko, std::int64_t now) {
  db.exec(
      "INSERT INTO member_wallets (member_id, balance, points) VALUES (?1, ?2, 0) "
      "ON CONFLICT (member_id) DO UPDATE SET balance = balance + ?2",
      {member, amount});
  db.exec(
      "INSERT INTO balance_log (member_id, type, amount, desc_zh, desc_ko, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {member, type, amount, zh, ko, now});
}

// Works like addBalance, but on points: a wallet created here starts with a balance of 0, and an
// existing balance is left alone.
void addPoints(Db& db, std::int64_t member, const std::string& stage, std::int64_t points,
               const std::string& zh, const std::string& ko, std::int64_t now) {
  db.exec(
      "INSERT INTO member_wallets (member_id, balance, points) VALUES (?1, 0, ?2) "
      "ON CONFLICT (member_id) DO UPDATE SET points = points + ?2",
      {member, points});
  db.exec(
      "INSERT INTO points_log (member_id, stage, points, desc_zh, desc_ko, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {member, stage, points, zh, ko, now});
}

// The result speaks of the product, not the favourite: true also when the member had no favourite
// of it, so repeating the call is harmless. For an unknown product nothing is deleted.
bool removeProductFavorite(Db& db, std::int64_t member, std::int64_t productId) {
  if (!db.scalar("SELECT 1 FROM mall_products WHERE id = ?", {productId})) return false;
  db.exec("DELETE FROM product_favorites WHERE member_id = ? AND product_id = ?", {member, productId});
  return true;
}

std::string toolTimeText(std::int64_t seconds) { return formatted(seconds, "%Y-%m-%d %H:%M"); }
std::string toolDayText(std::int64_t seconds) { return formatted(seconds, "%Y-%m-%d"); }

}  // namespace vorlane::dev
