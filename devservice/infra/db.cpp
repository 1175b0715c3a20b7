/*
 * Wraps SQLite's C calls so that errors become exceptions and destructors release the handles. Db
 * owns the connection; prepare() compiles a Statement on it, bindAll() fills its parameters,
 * step() moves from row to row, and the column readers work on the row step() last reported.
 * exec() and the scalar helpers run that chain in one call. open() reports SQLite failures through
 * its error text instead of throwing. Statements and Transactions borrow the connection, so they
 * must end before their Db does.
 */
#include "infra/db.hpp"

#include <stdexcept>

namespace vorlane::dev {

namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

}  // namespace

std::string likePattern(const std::string& keyword) {
  if (keyword.empty()) return "";
  std::string out = "%";
  for (char c : keyword) {
    // The backslash is escaped too, being the escape character itself: 50%_a becomes %50\%\_a%.
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  // The length is passed because a string_view need not end in NUL. On failure stmt_ is null, so
  // the throw leaks nothing although the destructor will not run.
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
    fail(db, "prepare");
  }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
  other.stmt_ = nullptr;
}

Statement& Statement::bindAll(const std::vector<SqlValue>& values) {
  // Parameters count from 1, while the column readers count from 0.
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
      // SQLITE_TRANSIENT makes SQLite copy the text, so `values` may be gone before step() runs.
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
  // Fetch the text before its byte count: sqlite3_column_text may convert the value, and the count
  // must describe the converted form. NULL reads as an empty string; isNull() tells them apart.
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::unique_ptr<Db> Db::open(const std::filesystem::path& file, std::string& error) {
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still leave a handle, which holds the message and must be closed after
    // reading it.
    error = "cannot open " + file.string() + ": " + (handle ? sqlite3_errmsg(handle) : "out of memory");
    sqlite3_close(handle);
    return nullptr;
  }
  std::unique_ptr<Db> db(new Db(handle));
  // Set before the first statement, so that even the journal switch waits up to 5 s for another
  // connection's lock.
  sqlite3_busy_timeout(handle, 5000);
  try {
    db->prepare("PRAGMA journal_mode = WAL").step();
    // SQLite keeps this setting per connection, so it is needed on every open.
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
  // No row and a NULL both give nullopt; MAX() over an empty table, for example, yields one NULL
  // row.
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

// IMMEDIATE takes the write lock here, not at the first write. Transactions cannot nest: SQLite
// refuses a BEGIN inside another.
Transaction::Transaction(Db& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }
Transaction::~Transaction() {
  if (!done_) {
    // An exception leaving a destructor would end the process, so a failed rollback is swallowed.
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
    }
  }
}
void Transaction::commit() {
  db_.exec("COMMIT");
  // Set only once COMMIT has succeeded; if it throws, the destructor still rolls back.
  done_ = true;
}

}  // namespace vorlane::dev
