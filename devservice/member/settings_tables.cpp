/*
 * Holds the settings tables as two fixed lists, one of CREATE statements and one of table names,
 * and runs one or the other against the database handed in. IF NOT EXISTS and IF EXISTS let either
 * call be repeated without failing.
 */
#include "member/settings_tables.hpp"

#include <string>
#include <string_view>

namespace vorlane::dev {

namespace {

// Must name the same tables as kSchema. A table missing here outlives dropSettingsSchema, and the
// next create then keeps its old columns and rows.
constexpr std::string_view kTables[] = {"notification_settings", "feedback", "reports", "report_reviews",
                                        "blocks"};

// A changed column list reaches an existing database only after the old table is dropped. The keys
// carry rules too: one settings row per member, one review per report, and one block per
// (member_id, target_id) pair.
constexpr std::string_view kSchema[] = {
    // No row means everything on.
    R"(CREATE TABLE IF NOT EXISTS notification_settings (
      member_id INTEGER PRIMARY KEY, receive_message INTEGER NOT NULL, push_chat INTEGER NOT NULL,
      push_system INTEGER NOT NULL, push_interaction INTEGER NOT NULL, push_activity INTEGER NOT NULL,
      push_mall INTEGER NOT NULL, push_community INTEGER NOT NULL, updated_at INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS feedback (
      id INTEGER PRIMARY KEY, member_id INTEGER NOT NULL, body TEXT NOT NULL, created_at INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS reports (
      id INTEGER PRIMARY KEY, member_id INTEGER NOT NULL, action_type TEXT NOT NULL, reason TEXT NOT NULL,
      content_type TEXT NOT NULL, content_id TEXT NOT NULL, content_title TEXT NOT NULL,
      content_text TEXT NOT NULL, author_id INTEGER NOT NULL, author_name TEXT NOT NULL,
      route TEXT NOT NULL, created_at INTEGER NOT NULL))",
    // A report without a review is still being handled (state 1).
    R"(CREATE TABLE IF NOT EXISTS report_reviews (
      report_id INTEGER PRIMARY KEY, state INTEGER NOT NULL, message_zh TEXT NOT NULL,
      message_ko TEXT NOT NULL, reviewed_at INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS blocks (
      id INTEGER PRIMARY KEY, member_id INTEGER NOT NULL, target_id INTEGER NOT NULL,
      target_name TEXT NOT NULL, reason TEXT NOT NULL, content_type TEXT NOT NULL, content_id TEXT NOT NULL,
      content_title TEXT NOT NULL, route TEXT NOT NULL, created_at INTEGER NOT NULL,
      UNIQUE (member_id, target_id)))",
};

}  // namespace

void createSettingsSchema(Db& db) {
  for (auto sql : kSchema) db.exec(sql);
}

void dropSettingsSchema(Db& db) {
  // Names from the fixed list above only.
  for (auto table : kTables) db.exec("DROP TABLE IF EXISTS " + std::string(table));
}

}  // namespace vorlane::dev
