// The region tree, the market's categories and items, favourites, and uploaded photos of items
// and posts.
#include <string>
#include <string_view>

#include "market/wiring.hpp"

namespace vorlane::dev {

namespace {

// Keep this list in step with kSchema: a table created there but left out here would survive a
// drop, and the next create would keep its old rows and columns. The index needs no entry, since
// SQLite removes an index along with its table.
constexpr std::string_view kTables[] = {"regions", "categories", "items", "favorites", "uploads", "photos"};

// Statements run from top to bottom, so items must stand before the index built on it. The id in
// items_sort settles the order of items that share a sort_time. The composite key of favorites
// allows one row per member and item, and that of photos one picture per position of an entry.
constexpr std::string_view kSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS regions (
      id INTEGER PRIMARY KEY, parent_id INTEGER NOT NULL, name_zh TEXT NOT NULL, name_ko TEXT NOT NULL,
      sort INTEGER NOT NULL))",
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
    R"(CREATE TABLE IF NOT EXISTS uploads (
      name TEXT PRIMARY KEY, member_id INTEGER NOT NULL, purpose TEXT NOT NULL, mime TEXT NOT NULL,
      bytes INTEGER NOT NULL, created_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0))",
    // Uploaded pictures of a published item ("item") or post ("life").
    R"(CREATE TABLE IF NOT EXISTS photos (
      owner TEXT NOT NULL, owner_id INTEGER NOT NULL, position INTEGER NOT NULL, name TEXT NOT NULL,
      PRIMARY KEY (owner, owner_id, position)))",
};

}  // namespace

// Can be run on a database that already has the tables: IF NOT EXISTS leaves them as they are, so
// a column added to kSchema reaches an existing table once it has been dropped and created again.
void createMarketTables(Db& db) {
  for (auto sql : kSchema) db.exec(sql);
}

void dropMarketTables(Db& db) {
  // Table names come from the fixed list above, never from a request.
  for (auto table : kTables) db.exec("DROP TABLE IF EXISTS " + std::string(table));
}

}  // namespace vorlane::dev
