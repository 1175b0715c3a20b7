// member_favorites: the signed-in member's favourite market items.
#include "market/wiring.hpp"
#include "member/member_tools.hpp"

namespace vorlane::dev {

namespace {

constexpr std::size_t kMaxCheckedIds = 200;

// Checks existence only, so sold and paused items pass as well.
std::int64_t requireItem(Context& ctx, const std::string& field) {
  auto id = ctx.req.requiredId(field);
  if (!ctx.db.scalar("SELECT id FROM items WHERE id = ?", {id})) {
    throw ApiError(kNotFound, "商品不存在或已下架", "상품이 없거나 판매가 종료되었습니다");
  }
  return id;
}

// Read back after the commit, so the reply carries the stored counter; a row that is gone gives 0.
std::int64_t favoriteCount(Context& ctx, std::int64_t item) {
  return ctx.db.scalar("SELECT favorite_count FROM items WHERE id = ?", {item}).value_or(0);
}

// Replies with just those of the asked ids that the member has as favourites, in the order they
// were asked.
ApiReply check(Context& ctx) {
  auto member = ctx.requireMember();
  auto text = ctx.req.required("items_ids", 4000);
  json ids = json::array();
  std::size_t count = 0;
  std::size_t start = 0;
  // Runs up to and including the end of the text, so a trailing comma gives one last empty part,
  // which is skipped: "5,,7," checks 5 and 7. With no comma left, start moves past the end and the
  // loop stops.
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    auto part = trim(text.substr(start, comma - start));
    start = comma + 1;
    if (part.empty()) continue;
    auto id = parseWholeNumber(part);
    // Repeated ids count towards the limit too. One bad id, or a 201st, rejects the whole request.
    if (!id || *id <= 0 || ++count > kMaxCheckedIds) {
      throw invalidParameter("items_ids");
    }
    if (ctx.db.scalar("SELECT 1 FROM favorites WHERE member_id = ? AND item_id = ?", {member, *id})) {
      ids.push_back(*id);
    }
  }
  return ApiReply::of({{"favorite_ids", std::move(ids)}});
}

ApiReply add(Context& ctx) {
  auto member = ctx.requireMember();
  auto item = requireItem(ctx, "items_id");
  Transaction tx(ctx.db);
  // A repeated add inserts nothing, and then the counter must stay as it is. The transaction keeps
  // row and counter in step.
  if (ctx.db.exec("INSERT OR IGNORE INTO favorites (member_id, item_id, created_at) VALUES (?, ?, ?)",
                  {member, item, ctx.now()}) > 0) {
    ctx.db.exec("UPDATE items SET favorite_count = favorite_count + 1 WHERE id = ?", {item});
  }
  tx.commit();
  return ApiReply::of({{"fav_id", item}, {"items_id", item}, {"favorite_count", favoriteCount(ctx, item)}});
}

ApiReply remove(Context& ctx) {
  auto member = ctx.requireMember();
  // The favourite id is the item id; items_id is read when fav_id is absent.
  auto field = ctx.req.text("fav_id", 30).empty() ? "items_id" : "fav_id";
  auto id = ctx.req.requiredId(field);
  // Mall products share the favourites list; their ids never meet market item ids.
  if (!ctx.db.scalar("SELECT 1 FROM items WHERE id = ?", {id}) && removeProductFavorite(ctx.db, member, id)) {
    // A product favourite has no counter in items, so the count is sent as 0.
    return ApiReply::of({{"fav_id", id}, {"items_id", id}, {"favorite_count", 0}});
  }
  // An id that is neither a market item nor a removed product favourite ends here with the
  // not-found error.
  auto item = requireItem(ctx, field);
  Transaction tx(ctx.db);
  if (ctx.db.exec("DELETE FROM favorites WHERE member_id = ? AND item_id = ?", {member, item}) > 0) {
    // Lowered only when a row was really deleted, and never below zero.
    ctx.db.exec("UPDATE items SET favorite_count = MAX(favorite_count - 1, 0) WHERE id = ?", {item});
  }
  tx.commit();
  return ApiReply::of({{"fav_id", item}, {"items_id", item}, {"favorite_count", favoriteCount(ctx, item)}});
}

}  // namespace

void registerMemberFavorites(Router& router) {
  router["member_favorites/favorites_check"] = check;
  router["member_favorites/favorites_add"] = add;
  router["member_favorites/favorites_del"] = remove;
}

}  // namespace vorlane::dev
