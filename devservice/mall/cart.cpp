// Cart rules: a member touches only their own lines; quantities stay within the stock.
#include "mall/cart.hpp"

#include "mall/mall.hpp"

namespace vorlane::dev {

namespace {

ApiError productMissing() {
  return ApiError(kNotFound, "商品不存在或已下架", "상품이 없거나 판매가 종료되었습니다");
}

ApiError lineMissing() { return ApiError(kNotFound, "购物车中没有该商品", "장바구니에 없는 상품입니다"); }

// Sold out is tested first, so nobody is told they can buy at most 0. With stock 3, a quantity of
// 4 is refused with a message naming 3, and 3 itself passes.
void checkStock(std::int64_t quantity, std::int64_t stock) {
  if (stock < 1) throw ApiError(kRefused, "该商品已售罄", "품절된 상품입니다");
  if (quantity > stock) {
    throw ApiError(kRefused, "库存不足，最多可购买 " + std::to_string(stock) + " 件",
                   "재고가 부족합니다. 최대 " + std::to_string(stock) + "개까지 살 수 있습니다");
  }
}

// A product without a row ends in the not-found error, so callers can use the result without a
// check.
std::int64_t stockOf(Db& db, std::int64_t product) {
  auto stock = db.scalar("SELECT stock FROM mall_products WHERE id = ?", {product});
  if (!stock) throw productMissing();
  return *stock;
}

// The product of the member's own line; another member's line reads as missing.
std::int64_t ownLineProduct(Db& db, std::int64_t member, std::int64_t cartId) {
  auto product =
      db.scalar("SELECT product_id FROM cart_lines WHERE id = ? AND member_id = ?", {cartId, member});
  if (!product) throw lineMissing();
  return *product;
}

}  // namespace

// Builds the groups in one pass, relying on the query's order by store: rows from stores 1, 1, 2
// give two groups, with two items and one. Within a store, lines keep the order in which they were
// added.
json cartGroups(Db& db, std::int64_t member, const std::string& origin, bool korean) {
  auto stmt = db.prepare(std::string(kProductSelect) +
                         "JOIN cart_lines l ON l.product_id = p.id WHERE l.member_id = ?1 "
                         "ORDER BY p.store_id, l.added_at, l.id");
  stmt.bindAll({member});
  json groups = json::array();
  std::int64_t currentStore = -1;
  while (stmt.step()) {
    auto record = productRecord(stmt, origin, korean);
    auto productId = record["items_id"].get<std::int64_t>();
    // The product columns are fixed; the line's own come from a second read.
    auto line = db.prepare("SELECT id, quantity FROM cart_lines WHERE member_id = ? AND product_id = ?");
    line.bindAll({member, productId});
    // Skipping here, before a group is opened, means a row without its line cannot leave an empty
    // store group behind.
    if (!line.step()) continue;
    if (productStoreId(stmt) != currentStore) {
      currentStore = productStoreId(stmt);
      groups.push_back({{"store_id", currentStore},
                        {"store_name", productStoreName(stmt, korean)},
                        {"items", json::array()}});
    }
    record["cart_id"] = line.i64(0);
    record["items_num"] = line.i64(1);
    record["items_image"] = record["items_image_url"];
    // The row's store is the current one at this point, so its group is the last in the array.
    groups.back()["items"].push_back(std::move(record));
  }
  return groups;
}

// Adds to what the cart already holds and checks the sum: 2 in the cart plus 3 more needs a stock
// of at least 5.
std::int64_t addCartLine(Db& db, std::int64_t member, std::int64_t product, std::int64_t quantity,
                         std::int64_t now) {
  auto stock = stockOf(db, product);
  Transaction tx(db);
  auto existing =
      db.scalar("SELECT quantity FROM cart_lines WHERE member_id = ? AND product_id = ?", {member, product});
  auto total = existing.value_or(0) + quantity;
  checkStock(total, stock);
  if (existing) {
    // added_at is left alone, so a line whose quantity grows keeps its place in the cart.
    db.exec("UPDATE cart_lines SET quantity = ? WHERE member_id = ? AND product_id = ?",
            {total, member, product});
  } else {
    db.exec("INSERT INTO cart_lines (member_id, product_id, quantity, added_at) VALUES (?, ?, ?, ?)",
            {member, product, total, now});
  }
  // Looked up by member and product because the UPDATE branch inserts nothing, so a last-insert id
  // would not name its line.
  auto id = db.scalar("SELECT id FROM cart_lines WHERE member_id = ? AND product_id = ?", {member, product});
  tx.commit();
  return id.value_or(0);
}

void setCartQuantity(Db& db, std::int64_t member, std::int64_t cartId, std::int64_t quantity) {
  // Ownership comes before stock, so another member's line reads as missing whatever its product's
  // stock. The new quantity replaces the old one, so it is checked alone.
  auto product = ownLineProduct(db, member, cartId);
  checkStock(quantity, stockOf(db, product));
  db.exec("UPDATE cart_lines SET quantity = ? WHERE id = ? AND member_id = ?", {quantity, cartId, member});
}

void removeCartLine(Db& db, std::int64_t member, std::int64_t cartId) {
  // Called for its exception; the product id is not needed. Without it, deleting a foreign or
  // unknown line would match no row and look like success.
  ownLineProduct(db, member, cartId);
  db.exec("DELETE FROM cart_lines WHERE id = ? AND member_id = ?", {cartId, member});
}

}  // namespace vorlane::dev
