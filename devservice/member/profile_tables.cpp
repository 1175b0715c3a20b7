/*
 * Creates and drops the wallet and community topic tables, and lets callers ask whether a table
 * exists. Creating again leaves existing tables and their rows untouched.
 */
#include "member/profile_tables.hpp"

#include <string>

namespace vorlane::dev {

namespace {

// Must name each table of kSchema, or it would outlive a drop; the topics index goes with its
// table.
constexpr std::string_view kTables[] = {"member_wallets", "community_topics"};

constexpr std::string_view kSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS member_wallets (
      member_id INTEGER PRIMARY KEY, balance REAL NOT NULL DEFAULT 0, points INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS community_topics (
      id INTEGER PRIMARY KEY, member_id INTEGER NOT NULL, class_id INTEGER NOT NULL, region_id INTEGER NOT NULL,
      title TEXT NOT NULL, body TEXT NOT NULL, image_count INTEGER NOT NULL, created_at INTEGER NOT NULL,
      updated_at INTEGER NOT NULL, sort_time INTEGER NOT NULL))",
    "CREATE INDEX IF NOT EXISTS community_topics_member ON community_topics (member_id, sort_time)",
};

}  // namespace

void createProfileSchema(Db& db) {
  for (auto sql : kSchema) db.exec(sql);
}

void dropProfileSchema(Db& db) {
  // Names from the fixed list above only.
  for (auto table : kTables) db.exec("DROP TABLE IF EXISTS " + std::string(table));
}

// Looks in SQLite's own catalogue, so a missing table gives false where querying it directly would
// fail. Indexes do not count.
bool tableExists(Db& db, std::string_view name) {
  return db.scalar("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {std::string(name)})
      .has_value();
}

}  // namespace vorlane::dev
