#include "infra/db.hpp"

#include <stdexcept>

#include "community/community.hpp"
#include "mall/mall.hpp"
#include "member/member_tools.hpp"
#include "member/profile_tables.hpp"
#include "member/settings_tables.hpp"
#include "messages/chat.hpp"

namespace vorlane::dev {

namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

constexpr std::string_view kTables[] = {"regions",    "members",    "sessions", "sms_codes",
                                        "qr_tickets", "categories", "items",    "favorites",
                                        "reports",    "blocks",     "notices"};

constexpr std::string_view kSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS regions (
      id INTEGER PRIMARY KEY, parent_id INTEGER NOT NULL, name_zh TEXT NOT NULL, name_ko TEXT NOT NULL,
      sort INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS members (
      id INTEGER PRIMARY KEY, phone TEXT NOT NULL UNIQUE, username TEXT NOT NULL, truename TEXT NOT NULL,
      nickname TEXT NOT NULL DEFAULT '', store_name TEXT NOT NULL DEFAULT '', region_id INTEGER,
      created_at INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS sessions (
      token_hash TEXT PRIMARY KEY, member_id INTEGER NOT NULL, client TEXT NOT NULL,
      created_at INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS sms_codes (
      id INTEGER PRIMARY KEY, phone TEXT NOT NULL, code TEXT NOT NULL, created_at INTEGER NOT NULL,
      expires_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, used INTEGER NOT NULL DEFAULT 0))",
    "CREATE INDEX IF NOT EXISTS sms_codes_phone ON sms_codes (phone, id)",
    R"(CREATE TABLE IF NOT EXISTS qr_tickets (
      ticket TEXT PRIMARY KEY, secret_hash TEXT NOT NULL, qr_content TEXT NOT NULL, client TEXT NOT NULL,
      status TEXT NOT NULL, member_id INTEGER, created_at INTEGER NOT NULL, expires_at INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS categories (
      id INTEGER PRIMARY KEY, name_zh TEXT NOT NULL, name_ko TEXT NOT NULL, sort INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS items (
      id INTEGER PRIMARY KEY, common_id INTEGER NOT NULL, member_id INTEGER NOT NULL,
      category_id INTEGER NOT NULL, region_id INTEGER NOT NULL, content_lang TEXT NOT NULL,
      title_zh TEXT NOT NULL, title_ko TEXT NOT NULL, body_zh TEXT NOT NULL, body_ko TEXT NOT NULL,
      price REAL NOT NULL, trade_status TEXT NOT NULL, sold_at INTEGER NOT NULL DEFAULT 0,
      click_count INTEGER NOT NULL, favorite_count INTEGER NOT NULL, image_count INTEGER NOT NULL,
      added_at INTEGER NOT NULL, sort_time INTEGER NOT NULL))",
    "CREATE INDEX IF NOT EXISTS items_sort ON items (sort_time DESC, id DESC)",
    R"(CREATE TABLE IF NOT EXISTS favorites (
      member_id INTEGER NOT NULL, item_id INTEGER NOT NULL, created_at INTEGER NOT NULL,
      PRIMARY KEY (member_id, item_id)))",
    R"(CREATE TABLE IF NOT EXISTS reports (
      id INTEGER PRIMARY KEY, member_id INTEGER NOT NULL, action_type TEXT NOT NULL, reason TEXT NOT NULL,
      content_type TEXT NOT NULL, content_id TEXT NOT NULL, content_title TEXT NOT NULL,
      content_text TEXT NOT NULL, author_id INTEGER NOT NULL, author_name TEXT NOT NULL,
      route TEXT NOT NULL, created_at INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS blocks (
      id INTEGER PRIMARY KEY, member_id INTEGER NOT NULL, target_id INTEGER NOT NULL,
      target_name TEXT NOT NULL, reason TEXT NOT NULL, content_type TEXT NOT NULL, content_id TEXT NOT NULL,
      content_title TEXT NOT NULL, route TEXT NOT NULL, created_at INTEGER NOT NULL,
      UNIQUE (member_id, target_id)))",
    R"(CREATE TABLE IF NOT EXISTS notices (
      id INTEGER PRIMARY KEY, member_id INTEGER NOT NULL, category TEXT NOT NULL, title_zh TEXT NOT NULL,
      title_ko TEXT NOT NULL, preview_zh TEXT NOT NULL, preview_ko TEXT NOT NULL,
      created_at INTEGER NOT NULL, unread INTEGER NOT NULL))",
    "CREATE INDEX IF NOT EXISTS notices_member ON notices (member_id, category, created_at)",
};

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
    fail(db, "prepare");
  }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
  other.stmt_ = nullptr;
}

Statement& Statement::bindAll(const std::vector<SqlValue>& values) {
  int index = 1;
  for (const auto& value : values) {
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(value)) {
      rc = sqlite3_bind_null(stmt_, index);
    } else if (auto* i = std::get_if<std::int64_t>(&value)) {
      rc = sqlite3_bind_int64(stmt_, index, *i);
    } else if (auto* d = std::get_if<double>(&value)) {
      rc = sqlite3_bind_double(stmt_, index, *d);
    } else {
      const auto& s = std::get<std::string>(value);
      rc = sqlite3_bind_text(stmt_, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) fail(db_, "bind");
    ++index;
  }
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, "step");
}

std::int64_t Statement::i64(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::f64(int column) const { return sqlite3_column_double(stmt_, column); }
bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
std::string Statement::text(int column) const {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::unique_ptr<Db> Db::open(const std::filesystem::path& file, std::string& error) {
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    error = "cannot open " + file.string() + ": " + (handle ? sqlite3_errmsg(handle) : "out of memory");
    sqlite3_close(handle);
    return nullptr;
  }
  std::unique_ptr<Db> db(new Db(handle));
  sqlite3_busy_timeout(handle, 5000);
  try {
    db->prepare("PRAGMA journal_mode = WAL").step();
    db->exec("PRAGMA foreign_keys = ON");
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
  return db;
}

Db::~Db() { sqlite3_close(db_); }

Statement Db::prepare(std::string_view sql) { return Statement(db_, sql); }

int Db::exec(std::string_view sql, const std::vector<SqlValue>& values) {
  auto stmt = prepare(sql);
  stmt.bindAll(values);
  while (stmt.step()) {
  }
  return sqlite3_changes(db_);
}

std::optional<std::int64_t> Db::scalar(std::string_view sql, const std::vector<SqlValue>& values) {
  auto stmt = prepare(sql);
  stmt.bindAll(values);
  if (!stmt.step() || stmt.isNull(0)) return std::nullopt;
  return stmt.i64(0);
}

std::optional<std::string> Db::scalarText(std::string_view sql, const std::vector<SqlValue>& values) {
  auto stmt = prepare(sql);
  stmt.bindAll(values);
  if (!stmt.step() || stmt.isNull(0)) return std::nullopt;
  return stmt.text(0);
}

std::int64_t Db::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

Transaction::Transaction(Db& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }
Transaction::~Transaction() {
  if (!done_) {
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
    }
  }
}
void Transaction::commit() {
  db_.exec("COMMIT");
  done_ = true;
}

void createSchema(Db& db) {
  for (auto sql : kSchema) db.exec(sql);
  createMallSchema(db);
  createProfileSchema(db);
  createCommunitySchema(db);
  createChatSchema(db);
  createSettingsSchema(db);
  createMemberToolsSchema(db);
}

void dropSchema(Db& db) {
  // Table names come from the fixed list above, never from a request.
  for (auto table : kTables) db.exec("DROP TABLE IF EXISTS " + std::string(table));
  dropMallSchema(db);
  dropProfileSchema(db);
  dropCommunitySchema(db);
  dropChatSchema(db);
  dropSettingsSchema(db);
  dropMemberToolsSchema(db);
}

}  // namespace vorlane::dev
