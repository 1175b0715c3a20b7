// desktop_payment and member_order: the payment QR content, the paid check and the order list.
#include "mall/orders.hpp"
#include "mall/wiring.hpp"

namespace vorlane::dev {

namespace {

// Checks for digits but keeps the serial as text, since up to 40 digits would not fit a 64-bit
// integer and leading zeros would be lost.
std::string paySn(Context& ctx) {
  auto text = ctx.req.required("pay_sn", 40);
  if (text.find_first_not_of("0123456789") != std::string::npos) throw invalidParameter("pay_sn");
  return text;
}

ApiReply create(Context& ctx) {
  auto member = ctx.requireMember();
  auto qr = createPayment(ctx.db, member, paySn(ctx), ctx.now());
  return ApiReply::of({{"qr_content", qr}, {"expires_in", kPayTokenSeconds}});
}

ApiReply syncPaid(Context& ctx) {
  auto member = ctx.requireMember();
  auto sn = paySn(ctx);
  // Another member's serial gets the same "not found" as an unknown one, so the reply doesn't
  // reveal that it exists.
  if (!ctx.db.scalar("SELECT 1 FROM orders WHERE pay_sn = ? AND member_id = ?", {sn, member})) {
    throw ApiError(kNotFound, "订单不存在", "주문이 없습니다");
  }
  // The app's payment moves the orders itself; this call only reports where they stand.
  bool done = payDone(ctx.db, member, sn);
  return ApiReply::of({{"changed", false}, {"reason", done ? "not_pending" : "pending"}});
}

ApiReply orderList(Context& ctx) {
  auto member = ctx.requireMember();
  const auto& req = ctx.req;
  auto page = req.integer("curpage", 1, 1, 100000);
  // The page size is limit, else page, else 20: page=10 without limit gives 10 groups. The page
  // number itself comes from curpage.
  auto limit = req.integer("limit", req.integer("page", 20, 1, 50), 1, 50);
  // orderGroups fills this in, so it has to run before the reply compares page with it.
  int pageTotal = 0;
  auto groups = orderGroups(ctx.db, member, req.text("state_type", 4), page, limit, ctx.ko(),
                            ctx.service.origin(), pageTotal);
  return ApiReply::page({{"order_group_list", std::move(groups)}}, page < pageTotal, pageTotal);
}

}  // namespace

void registerMemberOrder(Router& router) {
  router["desktop_payment/create"] = create;
  router["member_order/sync_paid_order"] = syncPaid;
  router["member_order/order_list"] = orderList;
}

}  // namespace vorlane::dev
