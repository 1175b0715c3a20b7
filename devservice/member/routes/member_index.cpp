// member_index: the member's summary, counted from their own data.
#include "auth/members.hpp"
#include "member/member_tools.hpp"
#include "member/profile_tables.hpp"
#include "member/wiring.hpp"

namespace vorlane::dev {

namespace {

// Builds the member's summary from the wallet, the tool counts and the orders, each read afresh
// for the request. The handler has counters assemble the figures and adds the profile fields
// unless the caller asks for the lite form. Order counts travel in this struct, whose zeros stand
// for states the member has no orders in.
struct OrderCounts {
  std::int64_t pendingPayment = 0;
  std::int64_t pendingShipment = 0;
  std::int64_t pendingReceipt = 0;
  std::int64_t pendingReview = 0;
};

// Orders by state: 10 awaiting payment, 20 awaiting shipment, 30 shipped, 40 awaiting review
// (the mall's order states). Without the orders table every count is 0.
OrderCounts memberOrderCounts(Db& db, std::int64_t member) {
  OrderCounts counts;
  // The test has to come before the prepare, since a statement on a table that does not exist
  // cannot be prepared.
  if (!tableExists(db, "orders")) return counts;
  auto stmt = db.prepare("SELECT state, COUNT(*) FROM orders WHERE member_id = ? GROUP BY state");
  stmt.bindAll({member});
  // GROUP BY gives at most one row per state, so plain assignment is enough; states with no row
  // keep their 0 and other states are ignored.
  while (stmt.step()) {
    switch (stmt.i64(0)) {
      case 10:
        counts.pendingPayment = stmt.i64(1);
        break;
      case 20:
        counts.pendingShipment = stmt.i64(1);
        break;
      case 30:
        counts.pendingReceipt = stmt.i64(1);
        break;
      case 40:
        counts.pendingReview = stmt.i64(1);
        break;
      default:
        break;
    }
  }
  return counts;
}

// Fixes two decimals as text, so 12.5 becomes "12.50" and the client need not format a
// floating-point number.
std::string balanceText(double balance) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", balance);
  return buffer;
}

// Collects the figures that both the lite and the full form carry.
json counters(Db& db, std::int64_t member, std::int64_t now) {
  double balance = 0;
  std::int64_t points = 0;
  auto wallet = db.prepare("SELECT balance, points FROM member_wallets WHERE member_id = ?");
  wallet.bindAll({member});
  // A member without a wallet row is not an error: the balance reads "0.00" and the points 0.
  if (wallet.step()) {
    balance = wallet.f64(0);
    points = wallet.i64(1);
  }
  auto tools = memberToolCounts(db, member, now);
  auto orders = memberOrderCounts(db, member);
  // favorites_all and favorites_goods carry the same number.
  return {{"available_predeposit", balanceText(balance)},
          {"member_points", points},
          {"voucher_count", tools.vouchers},
          {"favorites_all", tools.favorites},
          {"favorites_goods", tools.favorites},
          {"friend_count", tools.friends},
          {"order_nopay_count", orders.pendingPayment},
          {"order_noship_count", orders.pendingShipment},
          {"order_noreceipt_count", orders.pendingReceipt},
          {"order_noeval_count", orders.pendingReview}};
}

ApiReply index(Context& ctx) {
  auto member = ctx.requireMember();
  auto info = counters(ctx.db, member, ctx.now());
  // lite defaults to 0, so a plain request gets the full form; lite=1 spares the query on members.
  if (ctx.req.integer("lite", 0, 0, 1) == 0) {
    // The full form adds who the member is.
    auto stmt = ctx.db.prepare("SELECT username, truename, nickname, phone FROM members WHERE id = ?");
    stmt.bindAll({member});
    if (stmt.step()) {
      auto phone = stmt.text(3);
      info["member_id"] = member;
      info["member_name"] = stmt.text(0);
      info["member_truename"] = stmt.text(1);
      info["member_nickname"] = stmt.text(2);
      // An 11-character number keeps its first three and last four digits: 01012345678 becomes
      // 010****5678. The length test also guarantees that substr(7) stays in range; numbers of
      // another length go out as stored.
      info["member_mobile"] = phone.size() == 11 ? phone.substr(0, 3) + "****" + phone.substr(7) : phone;
      info["member_avatar"] = avatarUrl(ctx.service.origin(), member);
    }
  }
  return ApiReply::of({{"member_info", std::move(info)}});
}

}  // namespace

void registerMemberIndex(Router& router) { router["member_index/index"] = index; }

}  // namespace vorlane::dev
