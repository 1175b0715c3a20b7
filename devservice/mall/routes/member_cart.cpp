// member_cart: the signed-in member's cart.
#include "mall/cart.hpp"
#include "mall/wiring.hpp"

namespace vorlane::dev {

namespace {

// Upper limit for one request's quantity, shared by add and editQuantity so both accept 1 to 9999.
constexpr std::int64_t kMaxQuantity = 9999;

ApiReply list(Context& ctx) {
  auto member = ctx.requireMember();
  return ApiReply::of({{"cart_list", cartGroups(ctx.db, member, ctx.service.origin(), ctx.ko())}});
}

ApiReply add(Context& ctx) {
  auto member = ctx.requireMember();
  auto product = ctx.req.requiredId("items_id");
  auto quantity = ctx.req.integer("quantity", 1, 1, kMaxQuantity);
  auto cartId = addCartLine(ctx.db, member, product, quantity, ctx.now());
  return ApiReply::of({{"cart_id", cartId}});
}

ApiReply editQuantity(Context& ctx) {
  auto member = ctx.requireMember();
  auto cartId = ctx.req.requiredId("cart_id");
  // Called for its check alone: integer() falls back to 1 when the parameter is absent, so without
  // this line an edit lacking a quantity would quietly set the line to 1.
  ctx.req.required("quantity", 30);
  auto quantity = ctx.req.integer("quantity", 1, 1, kMaxQuantity);
  setCartQuantity(ctx.db, member, cartId, quantity);
  return ApiReply::of({{"cart_id", cartId}, {"quantity", quantity}});
}

ApiReply remove(Context& ctx) {
  auto member = ctx.requireMember();
  auto cartId = ctx.req.requiredId("cart_id");
  // The cart line's id comes from the request, so the member is passed too, as in editQuantity, to
  // tie the change to the signed-in member.
  removeCartLine(ctx.db, member, cartId);
  return ApiReply::of({{"cart_id", cartId}});
}

}  // namespace

void registerMemberCart(Router& router) {
  router["member_cart/cart_list"] = list;
  router["member_cart/cart_add"] = add;
  router["member_cart/cart_edit_quantity"] = editQuantity;
  router["member_cart/cart_del"] = remove;
}

}  // namespace vorlane::dev
