// Checkout, orders and payment: prices are the service's, stock is reserved when an order is
// placed, a payment QR content is single-use and expires.
#include "mall/orders.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include "infra/api_request.hpp"
#include "infra/secrets.hpp"
#include "mall/mall.hpp"

namespace vorlane::dev {

namespace {

// Counts non-blank entries in a purchase list; readPurchaseList refuses the fifty-first.
constexpr std::size_t kMaxLines = 50;
// Compared with one store's goods before vouchers: 99.00 ships free, 98.99 pays the store's
// freight.
constexpr double kFreeShippingFrom = 99;
// createPayment writes this prefix and payByQr both tests for it and cuts by its length, so the
// two stay in step through this constant.
constexpr const char* kPayPrefix = "vorlane://pay?pay_sn=";

// A purchase line with the price and store read from the database when it was grouped; order_items
// records this price.
struct Line {
  PurchaseLine line;
  double price = 0;
  std::int64_t store = 0;
};

// Also carries a red packet, since both are chosen by template id and spent by row id.
struct Voucher {
  std::int64_t id = 0;
  std::int64_t templateId = 0;
  double price = 0;
};

// Everything bought from one store, which becomes one order. Only previewCheckout fills in
// voucher; placeOrders looks the voucher up again when it spends it.
struct StoreGroup {
  std::int64_t store = 0;
  std::vector<Line> lines;
  double goods = 0;
  double freight = 0;
  std::optional<Voucher> voucher;
};

// Rounds to two decimals after each sum, so binary fractions do not pile up across lines and
// orders: 0.1 + 0.2 comes back as 0.3.
double cents(double amount) { return std::round(amount * 100) / 100; }

ApiError refused(const std::string& zh, const std::string& ko) { return ApiError(kRefused, zh, ko); }

// Prices and freight come from the tables, never from the client's list. The map is keyed by store
// id, so groups come out in ascending store order, which also decides which order placeOrders
// creates first.
std::vector<StoreGroup> groupByStore(Db& db, const std::vector<PurchaseLine>& lines) {
  std::map<std::int64_t, StoreGroup> groups;
  for (const auto& l : lines) {
    auto stmt = db.prepare(
        "SELECT p.price, p.store_id, s.freight FROM mall_products p JOIN mall_stores s ON s.id = p.store_id "
        "WHERE p.id = ?");
    stmt.bindAll({l.productId});
    if (!stmt.step()) throw ApiError(kNotFound, "商品不存在或已下架", "상품이 없거나 판매가 종료되었습니다");
    auto& group = groups[stmt.i64(1)];
    group.store = stmt.i64(1);
    group.lines.push_back({l, stmt.f64(0), stmt.i64(1)});
    group.goods = cents(group.goods + stmt.f64(0) * static_cast<double>(l.quantity));
    // Assigned rather than added: a store charges its freight once, however many lines it has.
    group.freight = stmt.f64(2);
  }
  std::vector<StoreGroup> out;
  for (auto& [store, group] : groups) {
    // Tested only after all lines are in, because the threshold applies to the store's whole goods
    // total. Two lines of 60 and 40 reach 100 and ship free.
    if (group.goods >= kFreeShippingFrom) group.freight = 0;
    out.push_back(std::move(group));
  }
  return out;
}

// The member's best unused voucher of the store whose threshold the goods reach.
std::optional<Voucher> bestVoucher(Db& db, std::int64_t member, std::int64_t store, double goods) {
  // Highest price first, with the lower id breaking ties, so preview and placing choose the same
  // row as long as the vouchers and goods total are unchanged.
  auto stmt = db.prepare(
      "SELECT id, template_id, price FROM member_vouchers WHERE member_id = ? AND store_id = ? AND used = 0 "
      "AND min_amount <= ? ORDER BY price DESC, id LIMIT 1");
  stmt.bindAll({member, store, goods});
  if (!stmt.step()) return std::nullopt;
  return Voucher{stmt.i64(0), stmt.i64(1), stmt.f64(2)};
}

// The red packet counterpart of bestVoucher, not tied to a store. Both callers pass goods minus
// vouchers, without freight, as the total its threshold is compared with.
std::optional<Voucher> bestRpacket(Db& db, std::int64_t member, double total) {
  auto stmt = db.prepare(
      "SELECT id, template_id, price FROM member_rpackets WHERE member_id = ? AND used = 0 AND min_amount <= "
      "? "
      "ORDER BY price DESC, id LIMIT 1");
  stmt.bindAll({member, total});
  if (!stmt.step()) return std::nullopt;
  return Voucher{stmt.i64(0), stmt.i64(1), stmt.f64(2)};
}

// An address of another member is reported the same way as one that does not exist.
std::int64_t requireAddress(Db& db, std::int64_t member, std::int64_t addressId) {
  if (!db.scalar("SELECT 1 FROM addresses WHERE id = ? AND member_id = ?", {addressId, member})) {
    throw ApiError(kNotFound, "地址不存在", "주소가 없습니다");
  }
  return addressId;
}

// Shared by the cleanup and the check so that both end at the same second: a preview created at
// 1000 is refused, and may be deleted, from 87400 on.
constexpr std::int64_t kPreviewKeptSeconds = 86400;

// What a preview was computed for; its hash places an order only for the same terms.
std::string checkoutTerms(std::int64_t member, std::int64_t addressId, const std::string& list,
                          bool fromCart) {
  // The list goes in exactly as the client sent it, so the placing request must repeat the same
  // text; even an added space gives different terms. Member 7, address 3 and cart list "12|2" hash
  // "checkout|7|3|12|2|1".
  return sha256Hex("checkout|" + std::to_string(member) + "|" + std::to_string(addressId) + "|" + list + "|" +
                   (fromCart ? "1" : "0"));
}

// A fresh hash for each preview: a repeated submit of the same preview cannot buy twice.
std::string issueCheckoutHash(Db& db, std::int64_t member, const std::string& terms, std::int64_t now) {
  // The client gets the random value and the table only its SHA-256, so later lookups have to hash
  // what the client sends back. Expired rows of all members are cleared on the way.
  auto hash = randomHex(32);
  db.exec("DELETE FROM checkout_previews WHERE created_at <= ?", {now - kPreviewKeptSeconds});
  db.exec("INSERT INTO checkout_previews (hash, member_id, terms, created_at) VALUES (?, ?, ?, ?)",
          {sha256Hex(hash), member, terms, now});
  return hash;
}

ApiError previewUsed() {
  return ApiError(kRefused, "该订单已提交，请勿重复提交", "이미 제출된 주문입니다. 다시 제출하지 마세요");
}

// Refuses a hash not issued to this member for these terms within a day, or one that already
// placed an order.
void requireUnusedPreview(Db& db, std::int64_t member, const std::string& hash, const std::string& terms,
                          std::int64_t now) {
  auto stmt = db.prepare("SELECT member_id, terms, used, created_at FROM checkout_previews WHERE hash = ?");
  stmt.bindAll({sha256Hex(hash)});
  // step() comes first because the columns can be read only once there is a row. An unknown hash,
  // another member, other terms and an expired preview share one message asking the member to
  // confirm again.
  if (!stmt.step() || stmt.i64(0) != member || !equalSecrets(stmt.text(1), terms) ||
      stmt.i64(3) + kPreviewKeptSeconds <= now) {
    throw refused("订单信息已变化，请重新确认", "주문 정보가 바뀌었습니다. 다시 확인해 주세요");
  }
  // Gives a plain repeat its own message. Two submits running together can both get past this
  // read, so placeOrders settles it with a conditional UPDATE.
  if (stmt.i64(2) != 0) throw previewUsed();
}

// "tid|store|price" entries: the template ids the client chose per store.
std::map<std::int64_t, std::int64_t> chosenVouchers(const std::string& text) {
  std::map<std::int64_t, std::int64_t> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    auto part = text.substr(start, comma - start);
    start = comma + 1;
    auto bar = part.find('|');
    auto bar2 = bar == std::string::npos ? bar : part.find('|', bar + 1);
    if (bar2 == std::string::npos) continue;
    auto tid = parseWholeNumber(part.substr(0, bar));
    auto store = parseWholeNumber(part.substr(bar + 1, bar2 - bar - 1));
    if (tid && store) out[*store] = *tid;
  }
  return out;
}

// Adds eight hours and formats as UTC, so the result does not depend on the server's time zone: 0
// becomes "1970-01-01 08:00".
std::string dateText(std::int64_t seconds) {
  // China time, as the service words it.
  std::time_t t = static_cast<std::time_t>(seconds + 8 * 3600);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &tm);
  return buffer;
}

struct StateName {
  int state;
  const char* zh;
  const char* ko;
};
// The same words as the orders view's tabs, so a card reads as the tab that lists it.
constexpr StateName kStateNames[] = {{kAwaitingPayment, "待付款", "결제 대기"},
                                     {kAwaitingShipment, "待发货", "배송 대기"},
                                     {kShipped, "待收货", "수령 대기"},
                                     {kAwaitingReview, "待评价", "후기 대기"},
                                     {kCompleted, "已完成", "완료"}};

// An unlisted state gives empty text rather than an error, so a new OrderState needs its row in
// the table above.
std::string stateName(std::int64_t state, bool korean) {
  for (const auto& s : kStateNames) {
    if (s.state == state) return korean ? s.ko : s.zh;
  }
  return "";
}

// The client's numbers do not follow the order of the states: "5" is awaiting review and "4"
// completed. Empty text gives 0, which the queries in orderGroups treat as any state.
std::int64_t stateOfType(const std::string& type) {
  if (type.empty()) return 0;
  if (type == "1") return kAwaitingPayment;
  if (type == "2") return kAwaitingShipment;
  if (type == "3") return kShipped;
  if (type == "5") return kAwaitingReview;
  if (type == "4") return kCompleted;
  throw invalidParameter("state_type");
}

}  // namespace

std::vector<PurchaseLine> readPurchaseList(Db& db, std::int64_t member, const std::string& text,
                                           bool fromCart) {
  std::vector<PurchaseLine> lines;
  std::size_t start = 0;
  // The bound is <= so that empty text still makes one pass; after the last entry, start is size +
  // 1 and the loop ends. "12|3, 15" gives id 12 three times and id 15 once, as entries are trimmed
  // and a missing quantity means 1.
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    auto part = trim(text.substr(start, comma - start));
    start = comma + 1;
    if (part.empty()) continue;
    auto bar = part.find('|');
    auto id = parseWholeNumber(part.substr(0, bar));
    auto quantity =
        bar == std::string::npos ? std::optional<std::int64_t>(1) : parseWholeNumber(part.substr(bar + 1));
    if (!id || *id <= 0 || !quantity || *quantity < 1 || *quantity > 9999 || lines.size() >= kMaxLines) {
      throw invalidParameter("cart_id");
    }
    PurchaseLine line{0, *id, *quantity};
    // For a cart purchase the id names a cart line, so it is swapped for that line's product,
    // provided the line belongs to the member. The quantity stays the one in the text, not the one
    // stored in the cart.
    if (fromCart) {
      auto product =
          db.scalar("SELECT product_id FROM cart_lines WHERE id = ? AND member_id = ?", {*id, member});
      if (!product) throw ApiError(kNotFound, "购物车中没有该商品", "장바구니에 없는 상품입니다");
      line = {*id, *product, *quantity};
    }
    // A product may appear only once, because the stock check below looks at one line at a time;
    // two lines of 3 would each pass with a stock of 4.
    for (const auto& other : lines) {
      if (other.productId == line.productId) throw invalidParameter("cart_id");
    }
    auto stock = db.scalar("SELECT stock FROM mall_products WHERE id = ?", {line.productId});
    if (!stock) throw ApiError(kNotFound, "商品不存在或已下架", "상품이 없거나 판매가 종료되었습니다");
    // An early answer that can tell the member how many are left. Nothing is reserved here;
    // placeOrders does that with its own conditional update.
    if (*stock < line.quantity) {
      throw refused("库存不足，最多可购买 " + std::to_string(*stock) + " 件",
                    "재고가 부족합니다. 최대 " + std::to_string(*stock) + "개까지 살 수 있습니다");
    }
    lines.push_back(line);
  }
  if (lines.empty()) throw missingParameter("cart_id");
  return lines;
}

// Works out the best offer without spending it: vouchers, red packet and stock stay untouched, and
// the stored preview hash is the only thing added. With goods 170, freight 10, a voucher of 20 and
// a red packet of 5, the packet's threshold is compared with 150 and the amount is 155.
json previewCheckout(Db& db, std::int64_t member, std::int64_t addressId, const std::string& listText,
                     bool fromCart, std::int64_t now) {
  requireAddress(db, member, addressId);
  auto groups = groupByStore(db, readPurchaseList(db, member, listText, fromCart));
  double goods = 0, freight = 0, vouchers = 0;
  json stores = json::object();
  for (auto& g : groups) {
    g.voucher = bestVoucher(db, member, g.store, g.goods);
    goods += g.goods;
    freight += g.freight;
    // Starts as an object so that a store without a voucher sends {} instead of null; rpt_info
    // does the same when there is no red packet.
    json info = json::object();
    if (g.voucher) {
      vouchers += g.voucher->price;
      info = {{"voucher_t_id", std::to_string(g.voucher->templateId)},
              {"voucher_price", "¥" + moneyText(g.voucher->price)}};
    }
    stores[std::to_string(g.store)] = {{"store_goods_total", moneyText(g.goods)},
                                       {"store_freight", moneyText(g.freight)},
                                       {"store_voucher_info", std::move(info)}};
  }
  auto rpacket = bestRpacket(db, member, goods - vouchers);
  double discount = rpacket ? rpacket->price : 0;
  // Discounts may exceed goods and freight together, so the amount stops at zero.
  double amount = std::max(0.0, cents(goods + freight - vouchers - discount));
  json reply = {
      {"order_amount", moneyText(amount)},
      {"goods_total", moneyText(goods)},
      {"shipping_fee_total", moneyText(freight)},
      {"freight_total", moneyText(freight)},
      {"voucher_total", moneyText(vouchers)},
      {"vat_hash", issueCheckoutHash(db, member, checkoutTerms(member, addressId, listText, fromCart), now)},
      {"address_api",
       {{"offpay_hash", sha256Hex("offpay|" + std::to_string(addressId)).substr(0, 32)},
        {"offpay_hash_batch", sha256Hex("batch|" + std::to_string(addressId)).substr(0, 32)}}},
      {"store_cart_list", std::move(stores)},
      {"rpt_info", json::object()}};
  if (rpacket) {
    reply["rpt_info"] = {{"rpacket_t_id", std::to_string(rpacket->templateId)},
                         {"rpacket_price", "¥" + moneyText(rpacket->price)}};
  }
  return reply;
}

// Runs in two parts: the address and preview are checked first, then one transaction uses up the
// preview, creates the orders, takes stock and spends the discounts. Any throw before the commit
// abandons all of it. Prices, freight and vouchers are read afresh rather than taken from the
// preview.
PlacedOrders placeOrders(Db& db, std::int64_t member, std::int64_t addressId, const std::string& listText,
                         bool fromCart, const std::string& vatHash, const std::string& vouchers,
                         const std::string& rpt, std::int64_t now) {
  requireAddress(db, member, addressId);
  requireUnusedPreview(db, member, vatHash, checkoutTerms(member, addressId, listText, fromCart), now);
  // The address is copied into each order as text, so editing or deleting it later does not change
  // orders already placed.
  auto address = db.prepare("SELECT true_name, mob_phone, area_info, address FROM addresses WHERE id = ?");
  address.bindAll({addressId});
  address.step();
  auto addressText = address.text(0) + " " + address.text(1) + " " + address.text(2) + " " + address.text(3);

  Transaction tx(db);
  // Marked in the placing's transaction: a failed placing leaves the preview usable.
  if (db.exec("UPDATE checkout_previews SET used = 1 WHERE hash = ? AND used = 0", {sha256Hex(vatHash)}) !=
      1) {
    throw previewUsed();
  }
  auto groups = groupByStore(db, readPurchaseList(db, member, listText, fromCart));
  auto chosen = chosenVouchers(vouchers);
  // Only the template id before the bar counts, as with vouchers; in "7|10.00" the price is
  // ignored. Without a bar the whole text is read as the id.
  auto rptTemplate = parseWholeNumber(rpt.substr(0, rpt.find('|')));
  PlacedOrders placed;
  placed.paySn = "8" + randomDigits(17);
  double goodsTotal = 0, voucherTotal = 0;
  std::vector<std::pair<std::int64_t, double>> orderTotals;
  for (auto& g : groups) {
    double voucher = 0;
    if (auto wanted = chosen.find(g.store); wanted != chosen.end()) {
      auto best = bestVoucher(db, member, g.store, g.goods);
      // The client's choice counts only if it names the template of the voucher bestVoucher finds
      // now. Otherwise the order goes through without a voucher discount.
      if (best && best->templateId == wanted->second) {
        voucher = best->price;
        db.exec("UPDATE member_vouchers SET used = 1 WHERE id = ?", {best->id});
      }
    }
    goodsTotal += g.goods;
    voucherTotal += voucher;
    auto amount = std::max(0.0, cents(g.goods + g.freight - voucher));
    auto orderSn = "3" + randomDigits(15);
    db.exec(
        "INSERT INTO orders (member_id, store_id, pay_sn, order_sn, address_text, goods_amount, freight, "
        "discount, "
        "order_amount, state, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {member, g.store, placed.paySn, orderSn, addressText, g.goods, g.freight, voucher, amount,
         std::int64_t{kAwaitingPayment}, now});
    auto orderId = db.lastInsertId();
    // Taken from the first group, so it is the order of the lowest store id.
    if (!placed.firstOrderId) {
      placed.firstOrderId = orderId;
      placed.firstOrderSn = orderSn;
    }
    orderTotals.emplace_back(orderId, amount);
    for (const auto& l : g.lines) {
      // Reserved now; a sold-out race fails the whole placement.
      if (db.exec(
              "UPDATE mall_products SET stock = stock - ?1, sales = sales + ?1 WHERE id = ?2 AND stock >= ?1",
              {l.line.quantity, l.line.productId}) != 1) {
        throw refused("库存不足", "재고가 부족합니다");
      }
      db.exec("INSERT INTO order_items (order_id, product_id, price, quantity) VALUES (?, ?, ?, ?)",
              {orderId, l.line.productId, l.price, l.line.quantity});
      // Runs inside the transaction, so a failed placing leaves the cart as it was.
      if (fromCart) db.exec("DELETE FROM cart_lines WHERE id = ? AND member_id = ?", {l.line.cartId, member});
    }
  }
  // The red packet applies to the whole purchase and is taken off the first order.
  if (rptTemplate) {
    auto best = bestRpacket(db, member, goodsTotal - voucherTotal);
    if (best && best->templateId == *rptTemplate && !orderTotals.empty()) {
      db.exec("UPDATE member_rpackets SET used = 1 WHERE id = ?", {best->id});
      // Binds by reference, so the reduced amount also reaches the sum below: orders of 120 and 60
      // with a packet of 5 become 115 and 60, and payAmount is 175.
      auto& [orderId, amount] = orderTotals.front();
      amount = std::max(0.0, cents(amount - best->price));
      db.exec("UPDATE orders SET discount = discount + ?, order_amount = ? WHERE id = ?",
              {best->price, amount, orderId});
    }
  }
  for (const auto& [orderId, amount] : orderTotals) placed.payAmount = cents(placed.payAmount + amount);
  tx.commit();
  return placed;
}

std::string createPayment(Db& db, std::int64_t member, const std::string& paySn, std::int64_t now) {
  // Has to come before payDone, which also returns true for a pay serial without orders and would
  // report an unknown one as already paid.
  if (!db.scalar("SELECT 1 FROM orders WHERE pay_sn = ? AND member_id = ?", {paySn, member})) {
    throw ApiError(kNotFound, "订单不存在", "주문이 없습니다");
  }
  if (payDone(db, member, paySn)) throw refused("订单已支付", "이미 결제된 주문입니다");
  // The token itself appears only in the returned text; the table keeps its hash. Earlier codes
  // for the same pay serial stay valid, so several can be open at once.
  auto token = randomHex(24);
  db.exec("INSERT INTO pay_tokens (token_hash, pay_sn, member_id, expires_at) VALUES (?, ?, ?, ?)",
          {sha256Hex(token), paySn, member, now + kPayTokenSeconds});
  return kPayPrefix + paySn + "&token=" + token;
}

namespace {

// A payment code's row: whose, until when and whether it was used.
struct PayCode {
  std::string paySn;
  std::int64_t member = 0;
  std::int64_t expiresAt = 0;
  bool used = false;
};

// where is pasted into the SQL, so it has to be fixed text from this code with a single
// placeholder; values from a request go in through key, which is bound.
std::optional<PayCode> payCodeWhere(Db& db, std::string_view where, const SqlValue& key) {
  auto stmt =
      db.prepare("SELECT pay_sn, member_id, expires_at, used FROM pay_tokens WHERE " + std::string(where));
  stmt.bindAll({key});
  if (!stmt.step()) return std::nullopt;
  return PayCode{stmt.text(0), stmt.i64(1), stmt.i64(2), stmt.i64(3) != 0};
}

// The one way a code pays: the right member, once, before it expires, while the orders await payment.
std::optional<std::string> payWithCode(Db& db, const PayCode& code, std::int64_t member, std::int64_t now) {
  if (code.member != member) return "the order belongs to another member";
  if (code.used) return "payment code already used";
  if (code.expiresAt <= now) return "payment code expired";
  Transaction tx(db);
  // Matches by pay serial, not by token, so paying with one code closes every other code issued
  // for the same orders.
  db.exec("UPDATE pay_tokens SET used = 1 WHERE pay_sn = ?", {code.paySn});
  auto paid =
      db.exec("UPDATE orders SET state = ?, paid_at = ? WHERE pay_sn = ? AND member_id = ? AND state = ?",
              {std::int64_t{kAwaitingShipment}, now, code.paySn, member, std::int64_t{kAwaitingPayment}});
  if (paid == 0) return "the order does not await payment";
  tx.commit();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> payByQr(Db& db, const std::string& qr, std::int64_t member, std::int64_t now) {
  auto tokenAt = qr.find("&token=");
  // rfind with position 0 is a "starts with" test. The prefix contains no "&", so once it matches,
  // "&token=" can only begin after it and the length used for paySn below cannot go negative.
  if (qr.rfind(kPayPrefix, 0) != 0 || tokenAt == std::string::npos) return "not a payment code";
  auto paySn = qr.substr(std::string(kPayPrefix).size(), tokenAt - std::string(kPayPrefix).size());
  // 7 is the length of "&token=". The rest is hashed to find the row, whose pay serial then has to
  // equal the one written in the text.
  auto code = payCodeWhere(db, "token_hash = ?", sha256Hex(qr.substr(tokenAt + 7)));
  if (!code || code->paySn != paySn) return "unknown payment code";
  return payWithCode(db, *code, member, now);
}

std::optional<std::string> payByRequest(Db& db, std::int64_t requestId, std::int64_t member,
                                        std::int64_t now) {
  // requestId is the rowid that pendingPayments hands out. It says nothing about ownership, so the
  // member check in payWithCode matters here.
  auto code = payCodeWhere(db, "rowid = ?", requestId);
  if (!code) return "unknown payment code";
  return payWithCode(db, *code, member, now);
}

std::vector<PendingPayment> pendingPayments(Db& db, std::int64_t member, std::int64_t now) {
  // The join keeps only codes that still have an unpaid order, and the sum covers all such orders
  // under the serial. Grouping by rowid keeps two codes for one serial as separate entries, each
  // with the full amount.
  auto stmt = db.prepare(
      "SELECT t.rowid, t.pay_sn, t.expires_at, SUM(o.order_amount) FROM pay_tokens t "
      "JOIN orders o ON o.pay_sn = t.pay_sn AND o.member_id = t.member_id AND o.state = ?1 "
      "WHERE t.member_id = ?2 AND t.used = 0 AND t.expires_at > ?3 "
      "GROUP BY t.rowid ORDER BY t.rowid DESC LIMIT 50");
  stmt.bindAll({std::int64_t{kAwaitingPayment}, member, now});
  std::vector<PendingPayment> list;
  while (stmt.step()) {
    // expiresIn is the seconds left, at least 1 because the query drops codes that have reached
    // their expiry.
    list.push_back({stmt.i64(0), stmt.text(1), cents(stmt.f64(3)), stmt.i64(2) - now});
  }
  return list;
}

// Asks for the absence of unpaid orders, so it is also true when the member has no order under
// this serial.
bool payDone(Db& db, std::int64_t member, const std::string& paySn) {
  return !db.scalar("SELECT 1 FROM orders WHERE pay_sn = ? AND member_id = ? AND state = ?",
                    {paySn, member, std::int64_t{kAwaitingPayment}});
}

json orderGroups(Db& db, std::int64_t member, const std::string& stateType, std::int64_t page,
                 std::int64_t limit, bool korean, const std::string& origin, int& pageTotal) {
  auto state = stateOfType(stateType);
  // Counts pay serials rather than orders, because a page is made of groups: a purchase split over
  // three stores takes one place.
  auto total =
      db.scalar("SELECT COUNT(DISTINCT pay_sn) FROM orders WHERE member_id = ? AND (? = 0 OR state = ?)",
                {member, state, state})
          .value_or(0);
  pageTotal = pageCount(total, limit);
  // Pages start at 1, so page 3 with a limit of 10 skips 20 groups. MAX(id) orders groups created
  // in the same second, which keeps the paging stable.
  auto groups = db.prepare(
      "SELECT pay_sn, MAX(created_at) FROM orders WHERE member_id = ?1 AND (?2 = 0 OR state = ?2) "
      "GROUP BY pay_sn ORDER BY MAX(created_at) DESC, MAX(id) DESC LIMIT ?3 OFFSET ?4");
  groups.bindAll({member, state, limit, (page - 1) * limit});
  json list = json::array();
  while (groups.step()) {
    json group = {{"pay_sn", groups.text(0)},
                  {"payment_code", "online"},
                  {"add_time", dateText(groups.i64(1))},
                  {"order_list", json::array()}};
    // Repeats the state filter, since orders under one serial can move on separately; a group then
    // shows only those in the requested state.
    auto orders = db.prepare(
        "SELECT o.id, o.order_sn, o.store_id, s.name_zh, s.name_ko, o.order_amount, o.freight, o.discount, "
        "o.state, o.created_at FROM orders o JOIN mall_stores s ON s.id = o.store_id "
        "WHERE o.pay_sn = ?1 AND o.member_id = ?2 AND (?3 = 0 OR o.state = ?3) ORDER BY o.id");
    orders.bindAll({groups.text(0), member, state});
    while (orders.step()) {
      json order = {{"order_id", orders.i64(0)},
                    {"order_sn", orders.text(1)},
                    {"store_id", orders.i64(2)},
                    {"store_name", orders.text(korean ? 4 : 3)},
                    {"order_amount", moneyText(orders.f64(5))},
                    {"shipping_fee", moneyText(orders.f64(6))},
                    {"discount", moneyText(orders.f64(7))},
                    {"order_state", std::to_string(orders.i64(8))},
                    {"state_desc", stateName(orders.i64(8), korean)},
                    {"add_time", dateText(orders.i64(9))},
                    {"extend_order_goods", json::array()}};
      // The price is the one stored with the order, while name and category come from the product
      // as it is now. The name is sent in one language here, not as the pair productRecord uses.
      auto items = db.prepare(
          "SELECT i.product_id, p.name_zh, p.name_ko, p.category_id, i.price, i.quantity FROM order_items i "
          "JOIN mall_products p ON p.id = i.product_id WHERE i.order_id = ? ORDER BY i.id");
      items.bindAll({orders.i64(0)});
      while (items.step()) {
        order["extend_order_goods"].push_back(
            {{"items_id", items.i64(0)},
             {"items_name", items.text(korean ? 2 : 1)},
             {"items_image_url", mallImageUrl(origin, items.i64(3), items.i64(0), 1)},
             {"items_price", moneyText(items.f64(4))},
             {"items_num", items.i64(5)}});
      }
      group["order_list"].push_back(std::move(order));
    }
    list.push_back(std::move(group));
  }
  return list;
}

// Unpaid orders are turned away because the step to paid belongs to payWithCode, which also
// records paid_at.
std::optional<std::string> advanceOrder(Db& db, std::int64_t orderId) {
  auto state = db.scalar("SELECT state FROM orders WHERE id = ?", {orderId});
  if (!state) return "unknown order";
  if (*state == kAwaitingPayment) return "the order awaits payment; pay it first";
  if (*state >= kCompleted) return "the order is already completed";
  // Relies on OrderState being spaced by ten: 20, 30, 40, 50. A state with a value in between
  // would break this step.
  db.exec("UPDATE orders SET state = ? WHERE id = ?", {*state + 10, orderId});
  return std::nullopt;
}

}  // namespace vorlane::dev
