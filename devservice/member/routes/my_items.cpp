// member_personal_store: a member managing their own second-hand items.
#include <set>

#include "market/items.hpp"
#include "member/my_posts.hpp"
#include "member/wiring.hpp"

namespace vorlane::dev {

namespace {

// Members speak of "completed" trades; the market's table keeps "sold".
const std::set<std::string> kTradeStatuses = {"available", "reserved", "paused", "completed"};

// Only "sold" is renamed; the other stored words pass through unchanged. updateTradeStatus does
// the reverse mapping, so the two must change together.
std::string memberStatus(const std::string& stored) { return stored == "sold" ? "completed" : stored; }

struct OwnItem {
  std::int64_t id;
  std::string status;
  std::int64_t sortTime;
};

// The item named by items_id (and items_commonid when sent), checked to be the member's.
OwnItem ownItem(Context& ctx, std::int64_t member) {
  auto id = ctx.req.requiredId("items_id");
  auto stmt = ctx.db.prepare("SELECT member_id, common_id, trade_status, sort_time FROM items WHERE id = ?");
  stmt.bindAll({id});
  // Stays empty when no row has this id, so requireOwnEntry can tell a missing item from one owned
  // by another member.
  std::optional<std::int64_t> owner;
  if (stmt.step()) owner = stmt.i64(0);
  // This must end the request for a missing row, because the columns read below exist only when
  // step() found one. It also comes before the items_commonid check, so ownership is settled
  // first.
  requireOwnEntry(owner, member);
  // 0 is the default and means the parameter was not sent, so only a nonzero value is compared
  // with the row's common_id.
  auto common = ctx.req.integer("items_commonid", 0, 0, INT64_MAX);
  if (common != 0 && common != stmt.i64(1)) throw invalidParameter("items_commonid");
  // The status is returned as stored, so callers compare against "sold" and not "completed".
  return {id, stmt.text(2), stmt.i64(3)};
}

ApiReply usedList(Context& ctx) {
  auto member = ctx.requireMember();
  auto stmt = ctx.db.prepare(std::string(kItemSelect) +
                             "WHERE i.member_id = ?1 ORDER BY i.sort_time DESC, i.id DESC");
  stmt.bindAll({member});
  json list = json::array();
  while (stmt.step()) {
    auto record = itemRecord(stmt, ctx.service.origin(), ctx.ko());
    // The list has to show the same words that updateTradeStatus accepts, so a stored "sold"
    // leaves here as "completed".
    record["personal_trade_status"] = memberStatus(record["personal_trade_status"].get<std::string>());
    record["items_body"] = record["items_jingle"];
    record["personal_bump_time"] = record["sort_time"];
    record["category_name"] = record["gc_name"];
    record.erase("image_list");
    list.push_back(std::move(record));
  }
  return ApiReply::of({{"items_list", std::move(list)}});
}

ApiReply updateTradeStatus(Context& ctx) {
  auto member = ctx.requireMember();
  auto item = ownItem(ctx, member);
  auto status = ctx.req.required("trade_status", 20);
  // The check runs on the member's word before translation, so sending "sold" is refused.
  if (!kTradeStatuses.count(status)) throw invalidParameter("trade_status");
  // The UPDATE reads trade_status as it was before the change. Available to completed sets sold_at
  // to now, completed sent again keeps that first date, and a later change to reserved resets it
  // to 0.
  auto stored = status == "completed" ? std::string("sold") : status;
  // A sale keeps its first date; leaving "sold" clears it.
  ctx.db.exec(
      "UPDATE items SET sold_at = CASE WHEN ?1 <> 'sold' THEN 0 WHEN trade_status = 'sold' THEN sold_at "
      "ELSE ?2 END, trade_status = ?1 WHERE id = ?3",
      {stored, ctx.now(), item.id});
  return ApiReply::of({{"items_id", item.id}, {"trade_status", status}});
}

ApiReply bumpItems(Context& ctx) {
  auto member = ctx.requireMember();
  auto item = ownItem(ctx, member);
  // Compared with the stored word, so reserved, paused and sold items are refused before the
  // cooldown is looked at.
  if (item.status != "available") {
    throw ApiError(kRefused, "只有出售中的闲置可以擦亮", "판매 중인 상품만 끌어올릴 수 있습니다");
  }
  // Measured from the sort_time read by ownItem, so it has to run before the UPDATE overwrites
  // that value.
  requireBumpAllowed(item.sortTime, ctx.now());
  ctx.db.exec("UPDATE items SET sort_time = ? WHERE id = ?", {ctx.now(), item.id});
  return ApiReply::of({{"items_id", item.id},
                       {"sort_time", ctx.now()},
                       {"next_bump_time", ctx.now() + kBumpCooldownSeconds}});
}

ApiReply editItemsBasic(Context& ctx) {
  auto member = ctx.requireMember();
  auto item = ownItem(ctx, member);
  // The flag is true here, where a price is written; the article and topic edits pass false and
  // use no price.
  auto edit = readPostEdit(ctx, true);
  // The member writes one text; it is what every reader sees from now on.
  ctx.db.exec(
      "UPDATE items SET title_zh = ?1, title_ko = ?1, body_zh = ?2, body_ko = ?2, price = ?3, region_id = ?4 "
      "WHERE id = ?5",
      {edit.title, edit.body, edit.price, edit.regionId, item.id});
  return ApiReply::of({{"items_id", item.id}, {"items_price", priceText(edit.price)}});
}

ApiReply deleteItems(Context& ctx) {
  auto member = ctx.requireMember();
  auto item = ownItem(ctx, member);
  // Favourites and item go in one transaction, so a failure between the two deletes does not leave
  // the item without its favourites or the reverse.
  Transaction tx(ctx.db);
  ctx.db.exec("DELETE FROM favorites WHERE item_id = ?", {item.id});
  ctx.db.exec("DELETE FROM items WHERE id = ?", {item.id});
  tx.commit();
  return ApiReply::of({{"items_id", item.id}});
}

}  // namespace

// The handlers have internal linkage, so these router entries are how requests reach them. The
// keys are the public paths and must stay as clients send them.
void registerMyItems(Router& router) {
  router["member_personal_store/used_list"] = usedList;
  router["member_personal_store/update_trade_status"] = updateTradeStatus;
  router["member_personal_store/bump_items"] = bumpItems;
  router["member_personal_store/edit_items_basic"] = editItemsBasic;
  router["member_personal_store/delete_items"] = deleteItems;
}

}  // namespace vorlane::dev
