// Members and what signs them in: sessions, SMS codes and QR tickets.
#include <string>
#include <string_view>

#include "auth/wiring.hpp"

namespace vorlane::dev {

namespace {

// Each table created in kSchema needs its name here, or dropAuthTables leaves it behind.
constexpr std::string_view kTables[] = {"members", "sessions", "sms_codes", "qr_tickets"};

// Statements run in this order, so an index comes after its table. IF NOT EXISTS makes a rerun
// harmless but also means that a changed column does not reach a table that already exists. The
// (phone, id) index serves the lookups of a phone's newest code.
constexpr std::string_view kSchema[] = {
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
};

}  // namespace

void createAuthTables(Db& db) {
  for (auto sql : kSchema) db.exec(sql);
}

// Dropping a table in SQLite removes its indexes too, so sms_codes_phone needs no statement of its
// own.
void dropAuthTables(Db& db) {
  // Table names come from the fixed list above, never from a request.
  for (auto table : kTables) db.exec("DROP TABLE IF EXISTS " + std::string(table));
}

}  // namespace vorlane::dev
