// member_buy: the checkout's preview and the placing of orders.
#include "mall/mall.hpp"
#include "mall/orders.hpp"
#include "mall/wiring.hpp"

namespace vorlane::dev {

namespace {

// Tells whether cart_id holds cart lines; absent means 0, which is no.
bool fromCart(Context& ctx) { return ctx.req.integer("ifcart", 0, 0, 1) == 1; }

ApiReply step1(Context& ctx) {
  auto member = ctx.requireMember();
  auto list = ctx.req.required("cart_id", 2000);
  auto address = ctx.req.requiredId("address_id");
  return ApiReply::of(previewCheckout(ctx.db, member, address, list, fromCart(ctx), ctx.now()));
}

ApiReply step2(Context& ctx) {
  auto member = ctx.requireMember();
  const auto& req = ctx.req;
  auto payName = req.text("pay_name", 20);
  // Online payment is the one accepted choice, and it may be left out. The value is checked but
  // not passed on to placeOrders.
  if (!payName.empty() && payName != "online") throw invalidParameter("pay_name");
  // C++ doesn't fix the order in which arguments are evaluated, so with several parameters
  // missing, which one the error names isn't settled.
  auto placed =
      placeOrders(ctx.db, member, req.requiredId("address_id"), req.required("cart_id", 2000), fromCart(ctx),
                  req.required("vat_hash", 100), req.text("voucher", 2000), req.text("rpt", 200), ctx.now());
  // One checkout can create several orders under one pay_sn; the id and serial returned are those
  // of the first.
  return ApiReply::of({{"order_id", placed.firstOrderId},
                       {"order_sn", placed.firstOrderSn},
                       {"pay_sn", placed.paySn},
                       {"pay_amount", moneyText(placed.payAmount)}});
}

}  // namespace

void registerMemberBuy(Router& router) {
  router["member_buy/buy_step1"] = step1;
  router["member_buy/buy_step2"] = step2;
}

}  // namespace vorlane::dev
