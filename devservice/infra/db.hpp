#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorlane::dev {

// Every value reaches SQL through a bound parameter, never as statement text.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// A LIKE pattern (used with ESCAPE '\') that finds `keyword` anywhere, its % _ and \ taken
// literally; empty for an empty keyword, which the queries read as "no filter".
[[nodiscard]] std::string likePattern(const std::string& keyword);

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept;

  Statement& bindAll(const std::vector<SqlValue>& values);
  // True while a row is available.
  bool step();

  std::int64_t i64(int column) const;
  double f64(int column) const;
  std::string text(int column) const;
  bool isNull(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class Db {
 public:
  // Opens (creating) the database file; nullptr and an error text on failure.
  static std::unique_ptr<Db> open(const std::filesystem::path& file, std::string& error);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  Statement prepare(std::string_view sql);
  // Runs a statement that returns no rows; gives the number of changed rows.
  int exec(std::string_view sql, const std::vector<SqlValue>& values = {});
  // First column of the first row, if any.
  std::optional<std::int64_t> scalar(std::string_view sql, const std::vector<SqlValue>& values = {});
  std::optional<std::string> scalarText(std::string_view sql, const std::vector<SqlValue>& values = {});
  std::int64_t lastInsertId() const;

 private:
  explicit Db(sqlite3* handle) : db_(handle) {}
  sqlite3* db_;
};

// Commits on commit(), rolls back when left otherwise.
class Transaction {
 public:
  explicit Transaction(Db& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Db& db_;
  bool done_ = false;
};

}  // namespace vorlane::dev
