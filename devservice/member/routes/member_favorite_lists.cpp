// The member's favourites page by page: market items with mall products, and liked posts.
#include "community/community.hpp"
#include "mall/mall.hpp"
#include "market/items.hpp"
#include "member/member_tools.hpp"
#include "member/wiring.hpp"

namespace vorlane::dev {

namespace {

// Serves two paged lists of the signed-in member: favourites, which merge market items and mall
// products, and community posts they liked. Each handler reads its page through pagingOf, counts
// the matching rows for the page total, then walks one page newest first and loads the full record
// behind each id. An id whose record no longer loads is left out of the page. The file also holds
// registerMemberTools, which puts this pair of routes and four other groups of member routes on
// the router.
struct Paging {
  std::int64_t page;
  std::int64_t limit;
};

// The value of `page` becomes the default for `curpage`: page=2 alone gives 2, page=2 with
// curpage=5 gives 5, and neither gives 1.
Paging pagingOf(const ApiRequest& req) {
  // `page` and `curpage` name the same page; curpage wins when both are sent.
  auto page = req.integer("page", 1, 1, 100000);
  return {req.integer("curpage", page, 1, 100000), req.integer("limit", 20, 1, 50)};
}

// Returns null when no item has this id, which favoritesList takes as a sign to skip the
// favourite.
json usedRecord(Context& ctx, std::int64_t id) {
  auto stmt = ctx.db.prepare(std::string(kItemSelect) + "WHERE i.id = ?");
  stmt.bindAll({id});
  if (!stmt.step()) return nullptr;
  auto record = itemRecord(stmt, ctx.service.origin(), ctx.ko());
  record["favorite_scope"] = "used";
  return record;
}

// Product counterpart of usedRecord, with the same null result for a missing product. It sets the
// name fields again after productRecord has filled the record, so the order of the two steps
// matters.
json productFavoriteRecord(Context& ctx, std::int64_t id) {
  auto stmt = ctx.db.prepare(std::string(kProductSelect) + "WHERE p.id = ?");
  stmt.bindAll({id});
  if (!stmt.step()) return nullptr;
  auto record = productRecord(stmt, ctx.service.origin(), ctx.ko());
  // One language per record here: the list shows the name as it is.
  record["items_name"] = stmt.text(ctx.ko() ? 5 : 4);
  // The numbers are column positions in kProductSelect, Korean one after Chinese, so a change to
  // that column list has to be carried over here.
  record["gc_name"] = stmt.text(ctx.ko() ? 18 : 17);
  record["items_price_raw"] = stmt.f64(8);
  record["favorite_scope"] = "product";
  return record;
}

ApiReply favoritesList(Context& ctx) {
  auto member = ctx.requireMember();
  auto [page, limit] = pagingOf(ctx.req);
  auto scope = ctx.req.text("scope", 20);
  // An absent scope means both kinds; other values than the three known ones are refused before
  // they reach the query.
  if (scope.empty()) scope = "all";
  if (scope != "all" && scope != "used" && scope != "product") throw invalidParameter("scope");
  // Each half of the union switches itself off by scope: 'used' fails the second test, 'product'
  // fails the first, and 'all' passes both. The count and the page share this text, so they filter
  // alike.
  const std::string rows =
      "SELECT 'used' AS kind, item_id AS id, created_at FROM favorites WHERE member_id = ?1 AND ?2 <> "
      "'product' "
      "UNION ALL SELECT 'product', product_id, created_at FROM product_favorites WHERE member_id = ?1 AND "
      "?2 <> 'used' ";
  auto total = ctx.db.scalar("SELECT COUNT(*) FROM (" + rows + ")", {member, scope}).value_or(0);
  auto pageTotal = pageCount(total, limit);
  // The id breaks ties between favourites saved in the same second, which keeps rows from moving
  // between pages.
  auto stmt = ctx.db.prepare(rows + "ORDER BY created_at DESC, id DESC LIMIT ?3 OFFSET ?4");
  // Page 3 with a limit of 20 skips (3 - 1) * 20 = 40 rows.
  stmt.bindAll({member, scope, limit, (page - 1) * limit});
  json list = json::array();
  while (stmt.step()) {
    auto id = stmt.i64(1);
    auto record = stmt.text(0) == "used" ? usedRecord(ctx, id) : productFavoriteRecord(ctx, id);
    // The total was counted from the favourite rows alone, so a page can hold fewer records than
    // its limit.
    if (record.is_null()) continue;
    // This is the id of the item or product itself, not of a favourites row; favorite_scope tells
    // which of the two it belongs to.
    record["fav_id"] = std::to_string(id);
    record["fav_time"] = stmt.i64(2);
    record["fav_time_text"] = toolTimeText(stmt.i64(2));
    list.push_back(std::move(record));
  }
  return ApiReply::page({{"favorites_list", std::move(list)}, {"total", total}, {"curpage", page}},
                        page < pageTotal, pageTotal);
}

// Walks the like rows for order and time, and fetches each post with a query of its own; a like
// whose post is not found is skipped but still counts in the total.
ApiReply likedList(Context& ctx) {
  auto member = ctx.requireMember();
  auto [page, limit] = pagingOf(ctx.req);
  auto total =
      ctx.db.scalar("SELECT COUNT(*) FROM community_likes WHERE member_id = ?", {member}).value_or(0);
  auto pageTotal = pageCount(total, limit);
  auto likes = ctx.db.prepare(
      "SELECT post_id, created_at FROM community_likes WHERE member_id = ? ORDER BY created_at DESC, post_id "
      "DESC "
      "LIMIT ? OFFSET ?");
  likes.bindAll({member, limit, (page - 1) * limit});
  json lists = json::array();
  while (likes.step()) {
    auto post = ctx.db.prepare(std::string(kPostSelect) + "WHERE p.id = ?");
    post.bindAll({likes.i64(0)});
    if (!post.step()) continue;
    auto record = postRecord(post, ctx.service.origin(), ctx.ko(), true);
    record["target_type"] = "life";
    record["target_id"] = std::to_string(likes.i64(0));
    record["favorite_time"] = likes.i64(1);
    record["favorite_time_text"] = toolTimeText(likes.i64(1));
    lists.push_back(std::move(record));
  }
  return ApiReply::page({{"lists", std::move(lists)}, {"total", total}, {"curpage", page}}, page < pageTotal,
                        pageTotal);
}

}  // namespace

void registerFavoriteLists(Router& router) {
  router["member_favorites/favorites_list"] = favoritesList;
  router["member_neighborhood_hub/liked_list"] = likedList;
}

// Calls the register function of each tool group; a new group has to be added here for its routes
// to reach the router through this call.
void registerMemberTools(Router& router) {
  registerMemberFund(router);
  registerMemberPoints(router);
  registerMemberFriend(router);
  registerMemberVoucher(router);
  registerFavoriteLists(router);
}

}  // namespace vorlane::dev
