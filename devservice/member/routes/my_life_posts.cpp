// member_neighborhood_hub: a member managing their own local-life articles, the feed's posts.
#include "community/community.hpp"
#include "member/my_posts.hpp"
#include "member/wiring.hpp"

namespace vorlane::dev {

namespace {

// Zero-based position of the body in a kPostSelect row. It has to move whenever the columns of
// that select are reordered.
constexpr int kBodyColumn = 7;

struct OwnArticle {
  std::int64_t id;
  std::int64_t sortTime;
};

// Resolves article_id to a post of this member. The bump, update and delete handlers call it
// before they write, since their statements filter by id alone.
OwnArticle ownArticle(Context& ctx, std::int64_t member) {
  auto id = ctx.req.requiredId("article_id");
  auto stmt = ctx.db.prepare("SELECT member_id, sort_time FROM community_posts WHERE id = ?");
  stmt.bindAll({id});
  std::optional<std::int64_t> owner;
  // Posts the service carries itself have no member and belong to no one here.
  if (stmt.step()) owner = stmt.isNull(0) ? std::int64_t{0} : stmt.i64(0);
  // An empty owner means no such post. The request must stop here in that case, because sort_time
  // below is read from the row that was found.
  requireOwnEntry(owner, member);
  return {id, stmt.i64(1)};
}

ApiReply myLifePosts(Context& ctx) {
  auto member = ctx.requireMember();
  // Defaults to 20, with bounds of 1 and 100.
  auto limit = ctx.req.integer("limit", 20, 1, 100);
  auto stmt = ctx.db.prepare(std::string(kPostSelect) +
                             "WHERE p.member_id = ?1 ORDER BY p.sort_time DESC, p.id DESC LIMIT ?2");
  stmt.bindAll({member, limit});
  json list = json::array();
  while (stmt.step()) {
    auto record = postRecord(stmt, ctx.service.origin(), ctx.ko(), false);
    auto sortTime = record["sort_time"].get<std::int64_t>();
    record["body"] = stmt.text(kBodyColumn);
    // The cooldown is counted from the last sort_time. can_bump below is a constant 1, so the
    // waiting time shows only in this field, and bumpLife enforces it.
    record["next_bump_time"] = sortTime + kBumpCooldownSeconds;
    record["can_bump"] = 1;
    record["can_edit"] = 1;
    record["can_delete"] = 1;
    list.push_back(std::move(record));
  }
  return ApiReply::of({{"items_list", std::move(list)}});
}

ApiReply bumpLife(Context& ctx) {
  auto member = ctx.requireMember();
  auto article = ownArticle(ctx, member);
  // Uses the sort_time loaded before the UPDATE; after the write the cooldown would be measured
  // from now.
  requireBumpAllowed(article.sortTime, ctx.now());
  ctx.db.exec("UPDATE community_posts SET sort_time = ? WHERE id = ?", {ctx.now(), article.id});
  return ApiReply::of({{"article_id", article.id},
                       {"sort_time", ctx.now()},
                       {"next_bump_time", ctx.now() + kBumpCooldownSeconds}});
}

ApiReply updateLife(Context& ctx) {
  auto member = ctx.requireMember();
  auto article = ownArticle(ctx, member);
  auto edit = readPostEdit(ctx, false);
  auto classId = ctx.req.requiredId("class_id");
  // An unknown class is refused before anything is written.
  if (!findCommunityClass(classId)) throw invalidParameter("class_id");
  auto place = ctx.req.text("location", 400);
  // Without a location the region's name is stored instead, in the language of this request. It is
  // saved as text, so later readers in the other language see the same words.
  if (place.empty()) place = placeText(ctx.db, edit.regionId, ctx.ko());
  // content_lang is worked out again from title and body together, since an edit can switch the
  // language. sort_time is left out, so editing does not move the post up or restart its cooldown.
  ctx.db.exec(
      "UPDATE community_posts SET class_id = ?, content_lang = ?, title = ?, body = ?, place = ?, area_id = "
      "? "
      "WHERE id = ?",
      {classId, writtenLanguage(edit.title + edit.body), edit.title, edit.body, place, edit.regionId,
       article.id});
  return ApiReply::of({{"article_id", article.id}});
}

ApiReply deleteLife(Context& ctx) {
  auto member = ctx.requireMember();
  auto article = ownArticle(ctx, member);
  // Comments, likes and photos refer to the post by id, so they are removed with it in one
  // transaction, dependants first.
  Transaction tx(ctx.db);
  ctx.db.exec("DELETE FROM community_comments WHERE post_id = ?", {article.id});
  ctx.db.exec("DELETE FROM community_likes WHERE post_id = ?", {article.id});
  // The owner word is part of the key: without 'life', photos of another kind of owner with the
  // same number would be deleted too.
  ctx.db.exec("DELETE FROM photos WHERE owner = 'life' AND owner_id = ?", {article.id});
  ctx.db.exec("DELETE FROM community_posts WHERE id = ?", {article.id});
  tx.commit();
  return ApiReply::of({{"article_id", article.id}});
}

}  // namespace

// Publishes the file-local handlers under their request paths; renaming a key breaks the clients
// that call it.
void registerMyLifePosts(Router& router) {
  router["member_neighborhood_hub/my_life_posts"] = myLifePosts;
  router["member_neighborhood_hub/bump_life"] = bumpLife;
  router["member_neighborhood_hub/update_life"] = updateLife;
  router["member_neighborhood_hub/delete_life"] = deleteLife;
}

}  // namespace vorlane::dev
