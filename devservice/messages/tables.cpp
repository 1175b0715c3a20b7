// The members' notices; the chat keeps its own tables beside its rules.
#include <string>
#include <string_view>

#include "messages/wiring.hpp"

namespace vorlane::dev {

namespace {

constexpr std::string_view kSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS notices (
      id INTEGER PRIMARY KEY, member_id INTEGER NOT NULL, category TEXT NOT NULL, title_zh TEXT NOT NULL,
      title_ko TEXT NOT NULL, preview_zh TEXT NOT NULL, preview_ko TEXT NOT NULL,
      created_at INTEGER NOT NULL, unread INTEGER NOT NULL))",
    "CREATE INDEX IF NOT EXISTS notices_member ON notices (member_id, category, created_at)",
};

}  // namespace

void createNoticeTables(Db& db) {
  for (auto sql : kSchema) db.exec(sql);
}

void dropNoticeTables(Db& db) { db.exec("DROP TABLE IF EXISTS notices"); }

}  // namespace vorlane::dev
