// Demo members' vouchers, red packets and orders: every state, some pay serials over several stores.
#include <string>
#include <vector>

#include "mall/mall.hpp"
#include "mall/orders.hpp"

namespace vorlane::dev {

namespace {

// Holds no price: seedOrders takes it from mall_products, so the orders follow the catalogue.
struct SeedItem {
  std::int64_t product;
  std::int64_t quantity;
};

struct SeedOrder {
  std::int64_t store;
  std::vector<SeedItem> items;
};

// One payment: all its orders share a pay serial and a state, with one order per store.
struct SeedGroup {
  int state;
  std::int64_t daysAgo;
  std::vector<SeedOrder> orders;
};

const std::vector<SeedGroup> kGroups = {
    {kAwaitingPayment, 0, {{301, {{5003, 1}, {5051, 2}}}, {303, {{5015, 1}}}}},
    {kAwaitingShipment, 2, {{304, {{5024, 1}}}}},
    {kShipped, 5, {{305, {{5072, 1}}}, {302, {{5044, 2}, {5046, 1}}}}},
    {kAwaitingReview, 12, {{301, {{5008, 1}}}}},
    {kCompleted, 30, {{303, {{5036, 1}, {5062, 1}}}}},
};

// A missing row reads as 0, so a wrong product id in kGroups would lower the order's amount
// without an error.
double realOf(Db& db, const char* sql, std::int64_t id) {
  auto stmt = db.prepare(sql);
  stmt.bindAll({id});
  return stmt.step() ? stmt.f64(0) : 0;
}

}  // namespace

// Gives members 1 and 2 the same vouchers, red packet and orders. Stores and products must already
// be in place.
void seedOrders(Db& db, std::int64_t now) {
  for (std::int64_t member = 1; member <= 2; ++member) {
    db.exec(
        "INSERT INTO member_vouchers (member_id, store_id, template_id, price, min_amount) VALUES "
        "(?1, 301, 9001, 5, 30), (?1, 303, 9002, 10, 99), (?1, 304, 9003, 50, 1000)",
        {member});
    db.exec(
        "INSERT INTO member_rpackets (member_id, template_id, price, min_amount) VALUES (?1, 9101, 8, 50)",
        {member});
    int serial = 0;
    for (const auto& group : kGroups) {
      // Built per group, not per order, so that one payment covers several stores. Member 1's
      // second group gets 800000000001000002, digits only, as the payment routes require.
      auto paySn = "80000000000" + std::to_string(member) + "00000" + std::to_string(++serial);
      // The extra hour keeps even a group of today in the past.
      auto at = now - group.daysAgo * 86400 - 3600;
      for (const auto& order : group.orders) {
        double goods = 0;
        for (const auto& item : order.items) {
          goods += realOf(db, "SELECT price FROM mall_products WHERE id = ?", item.product) *
                   static_cast<double>(item.quantity);
        }
        // Free freight is decided per order, not per payment. The first order has 68 + 2 * 14.9 =
        // 97.8 in goods, just under 99, so it pays store 301's 8 and comes to 105.8.
        double freight =
            goods >= 99 ? 0 : realOf(db, "SELECT freight FROM mall_stores WHERE id = ?", order.store);
        // The order serial joins member, store and group number, which stays unique while a store
        // occurs once per group. paid_at is 0 for unpaid orders, otherwise ten minutes after
        // creation.
        db.exec(
            "INSERT INTO orders (member_id, store_id, pay_sn, order_sn, address_text, goods_amount, freight, "
            "discount, order_amount, state, created_at, paid_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)",
            {member, order.store, paySn,
             "3000" + std::to_string(member) + std::to_string(order.store) + std::to_string(serial) + "00001",
             std::string("延吉 演示地址"), goods, freight, goods + freight, std::int64_t{group.state}, at,
             group.state == kAwaitingPayment ? std::int64_t{0} : at + 600});
        // Read before the item inserts below, which would replace the last id.
        auto orderId = db.lastInsertId();
        for (const auto& item : order.items) {
          // Copies the current price into the order line; an unknown product id would insert no
          // line at all.
          db.exec(
              "INSERT INTO order_items (order_id, product_id, price, quantity) "
              "SELECT ?, id, price, ? FROM mall_products WHERE id = ?",
              {orderId, item.quantity, item.product});
        }
      }
    }
  }
}

}  // namespace vorlane::dev
