/*
 * Holds the SQL schema of the mall's tables and turns product rows into the JSON and HTML sent to
 * clients. Product readers append their WHERE or ORDER clause to one shared SELECT, step the
 * statement and pass the current row to the functions here, which pick columns by the positions in
 * an enum. That enum and the SELECT form one contract: a column added or moved in one has to move
 * in the other. Each row carries both languages, and a flag chooses the text, except for names
 * that travel as a pair.
 */
#include "mall/mall.hpp"

#include <cmath>
#include <cstdio>

namespace vorlane::dev {

namespace {

// The drop list has to name every table kMallSchema creates. One left out would survive
// dropMallSchema, and IF NOT EXISTS would then keep its old columns and rows at the next create.
constexpr std::string_view kMallTables[] = {
    "mall_stores", "mall_categories", "mall_products",   "cart_lines",      "addresses",        "orders",
    "order_items", "pay_tokens",      "member_vouchers", "member_rpackets", "checkout_previews"};

// Run from top to bottom, because each index names a table created before it. Existing tables are
// left as they are, so a changed column list takes effect only after a drop. UNIQUE (member_id,
// product_id) holds a member to one cart line per product.
constexpr std::string_view kMallSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS mall_stores (
      id INTEGER PRIMARY KEY, name_zh TEXT NOT NULL, name_ko TEXT NOT NULL, freight REAL NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS mall_categories (
      id INTEGER PRIMARY KEY, name_zh TEXT NOT NULL, name_ko TEXT NOT NULL, sort INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS mall_products (
      id INTEGER PRIMARY KEY, common_id INTEGER NOT NULL, store_id INTEGER NOT NULL,
      category_id INTEGER NOT NULL, name_zh TEXT NOT NULL, name_ko TEXT NOT NULL,
      jingle_zh TEXT NOT NULL, jingle_ko TEXT NOT NULL, price REAL NOT NULL, market_price REAL NOT NULL,
      freight REAL NOT NULL, stock INTEGER NOT NULL, sales INTEGER NOT NULL, reviews INTEGER NOT NULL,
      image_count INTEGER NOT NULL, sort INTEGER NOT NULL))",
    "CREATE INDEX IF NOT EXISTS mall_products_sort ON mall_products (sort, id)",
    R"(CREATE TABLE IF NOT EXISTS cart_lines (
      id INTEGER PRIMARY KEY, member_id INTEGER NOT NULL, product_id INTEGER NOT NULL,
      quantity INTEGER NOT NULL, added_at INTEGER NOT NULL, UNIQUE (member_id, product_id)))",
    R"(CREATE TABLE IF NOT EXISTS addresses (
      id INTEGER PRIMARY KEY, member_id INTEGER NOT NULL, true_name TEXT NOT NULL, mob_phone TEXT NOT NULL,
      tel_phone TEXT NOT NULL, area_id INTEGER NOT NULL, city_id INTEGER NOT NULL, area_info TEXT NOT NULL,
      address TEXT NOT NULL, is_default INTEGER NOT NULL, created_at INTEGER NOT NULL))",
    "CREATE INDEX IF NOT EXISTS addresses_member ON addresses (member_id, id)",
    R"(CREATE TABLE IF NOT EXISTS orders (
      id INTEGER PRIMARY KEY, member_id INTEGER NOT NULL, store_id INTEGER NOT NULL, pay_sn TEXT NOT NULL,
      order_sn TEXT NOT NULL UNIQUE, address_text TEXT NOT NULL, goods_amount REAL NOT NULL,
      freight REAL NOT NULL, discount REAL NOT NULL, order_amount REAL NOT NULL, state INTEGER NOT NULL,
      created_at INTEGER NOT NULL, paid_at INTEGER NOT NULL DEFAULT 0))",
    "CREATE INDEX IF NOT EXISTS orders_member ON orders (member_id, state, id)",
    "CREATE INDEX IF NOT EXISTS orders_pay_sn ON orders (pay_sn)",
    R"(CREATE TABLE IF NOT EXISTS order_items (
      id INTEGER PRIMARY KEY, order_id INTEGER NOT NULL, product_id INTEGER NOT NULL,
      price REAL NOT NULL, quantity INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS pay_tokens (
      token_hash TEXT PRIMARY KEY, pay_sn TEXT NOT NULL, member_id INTEGER NOT NULL,
      expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS member_vouchers (
      id INTEGER PRIMARY KEY, member_id INTEGER NOT NULL, store_id INTEGER NOT NULL,
      template_id INTEGER NOT NULL, price REAL NOT NULL, min_amount REAL NOT NULL,
      used INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS member_rpackets (
      id INTEGER PRIMARY KEY, member_id INTEGER NOT NULL, template_id INTEGER NOT NULL,
      price REAL NOT NULL, min_amount REAL NOT NULL, used INTEGER NOT NULL DEFAULT 0))",
    // One row per preview handed out: its hash (stored hashed) places at most one order.
    R"(CREATE TABLE IF NOT EXISTS checkout_previews (
      hash TEXT PRIMARY KEY, member_id INTEGER NOT NULL, terms TEXT NOT NULL, created_at INTEGER NOT NULL,
      used INTEGER NOT NULL DEFAULT 0))",
};

// Zero-based result positions in kProductSelect: kPrice is 8 because p.price is the ninth column
// selected. The values are implicit, so a name inserted in the middle shifts all those after it.
enum Col {
  kId,
  kCommonId,
  kStoreId,
  kCategoryId,
  kNameZh,
  kNameKo,
  kJingleZh,
  kJingleKo,
  kPrice,
  kMarketPrice,
  kFreight,
  kStock,
  kSales,
  kReviews,
  kImages,
  kStoreZh,
  kStoreKo,
  kCategoryZh,
  kCategoryKo,
};

}  // namespace

void createMallSchema(Db& db) {
  for (auto sql : kMallSchema) db.exec(sql);
}

void dropMallSchema(Db& db) {
  // Table names come from the fixed list above, never from a request.
  for (auto table : kMallTables) db.exec("DROP TABLE IF EXISTS " + std::string(table));
}

// Formats the absolute value and puts the sign back at the end, so a minus is never counted as a
// digit when grouping: -1234567.5 becomes "-1,234,567.50".
std::string moneyText(double amount) {
  char digits[48];
  std::snprintf(digits, sizeof digits, "%.2f", std::fabs(amount));
  std::string whole(digits, std::string(digits).find('.'));
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in front of a digit when the digits left, itself included, are a multiple of
    // three. For "1234567" that is at i = 1 (six left) and i = 4 (three left); i > 0 keeps "123"
    // from starting with a comma.
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  // digits + whole.size() points at the decimal point, so the fraction is appended just as
  // snprintf rounded it.
  return (amount < 0 ? "-" : "") + grouped + (digits + whole.size());
}

std::string localisedPair(const std::string& zh, const std::string& ko) { return zh + "|" + ko; }

// Category 3, product 25 and index 1 give "/img/mall/3/25-1.svg" after the origin. Index 1 is the
// picture productRecord uses for both image and thumbnail.
std::string mallImageUrl(const std::string& origin, std::int64_t categoryId, std::int64_t productId,
                         int index) {
  return origin + "/img/mall/" + std::to_string(categoryId) + "/" + std::to_string(productId) + "-" +
         std::to_string(index) + ".svg";
}

// Inner joins: a product whose store or category row is missing is not returned at all. The
// trailing space lets callers append their clause directly.
const char* const kProductSelect =
    "SELECT p.id, p.common_id, p.store_id, p.category_id, p.name_zh, p.name_ko, p.jingle_zh, p.jingle_ko, "
    "p.price, p.market_price, p.freight, p.stock, p.sales, p.reviews, p.image_count, "
    "s.name_zh, s.name_ko, c.name_zh, c.name_ko "
    "FROM mall_products p JOIN mall_stores s ON s.id = p.store_id "
    "JOIN mall_categories c ON c.id = p.category_id ";

// Like the other row readers below, this needs a statement built from kProductSelect and stepped
// onto a row; with another SELECT the same positions would mean other columns.
std::int64_t productStoreId(const Statement& row) { return row.i64(kStoreId); }
std::string productStoreName(const Statement& row, bool korean) {
  return row.text(korean ? kStoreKo : kStoreZh);
}
int productImageCount(const Statement& row) { return static_cast<int>(row.i64(kImages)); }
std::int64_t productCategoryId(const Statement& row) { return row.i64(kCategoryId); }

std::string productBody(const Statement& row, bool korean) {
  auto jingle = row.text(korean ? kJingleKo : kJingleZh);
  auto category = row.text(korean ? kCategoryKo : kCategoryZh);
  auto store = productStoreName(row, korean);
  return "<p>" + jingle + "</p><p>" + category + " · " + store + "</p>";
}

// Product and category names go out as the pair whatever the flag says, while the jingle and store
// name follow it. Amounts are sent as formatted text, stock and the other counts as numbers.
json productRecord(const Statement& row, const std::string& origin, bool korean) {
  auto id = row.i64(kId);
  auto category = row.i64(kCategoryId);
  auto image = mallImageUrl(origin, category, id, 1);
  return {{"items_id", id},
          {"items_commonid", row.i64(kCommonId)},
          {"items_name", localisedPair(row.text(kNameZh), row.text(kNameKo))},
          {"items_image_url", image},
          {"items_thumb", image},
          {"items_price", moneyText(row.f64(kPrice))},
          {"items_marketprice", moneyText(row.f64(kMarketPrice))},
          {"items_freight", moneyText(row.f64(kFreight))},
          {"items_storage", row.i64(kStock)},
          {"items_salenum", row.i64(kSales)},
          {"evaluation_count", row.i64(kReviews)},
          {"items_jingle", row.text(korean ? kJingleKo : kJingleZh)},
          {"gc_id", category},
          {"gc_name", localisedPair(row.text(kCategoryZh), row.text(kCategoryKo))},
          {"store_id", row.i64(kStoreId)},
          {"store_name", productStoreName(row, korean)}};
}

}  // namespace vorlane::dev
