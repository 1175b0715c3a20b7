// member_community_hub: a member's own community topics.
#include "auth/members.hpp"
#include "member/my_posts.hpp"
#include "member/wiring.hpp"

namespace vorlane::dev {

namespace {

// Topic pictures are drawn with the motif of this market category.
constexpr std::int64_t kTopicPictureCategory = 112;

// Reads columns by position and therefore works only on rows of kTopicSelect: 5 is image_count, 7
// is sort_time and 8 is updated_at.
json topicRecord(Context& ctx, const Statement& row) {
  auto id = row.i64(0);
  auto sortTime = row.i64(7);
  json record = {{"theme_id", id},
                 {"class_id", row.i64(1)},
                 {"title", row.text(3)},
                 {"body", row.text(4)},
                 {"place", placeText(ctx.db, row.i64(2), ctx.ko())},
                 {"created_at", row.i64(6)},
                 {"updated_at", row.i64(8)},
                 {"sort_time", sortTime},
                 {"next_bump_time", sortTime + kBumpCooldownSeconds},
                 {"can_bump", 1},
                 {"can_edit", 1},
                 {"can_delete", 1},
                 {"source_type", "community"}};
  // A topic without pictures gets no cover key at all, not an empty one. Otherwise the cover is
  // picture 1, addressed by the topic's own id.
  if (row.i64(5) > 0) {
    record["cover"] = itemImageUrl(ctx.service.origin(), kTopicPictureCategory, id, 1, "mid");
  }
  return record;
}

// The column order is a contract with topicRecord, so add new columns at the end. The trailing
// space lets callers append their WHERE clause directly.
constexpr const char* kTopicSelect =
    "SELECT id, class_id, region_id, title, body, image_count, created_at, sort_time, updated_at, member_id "
    "FROM community_topics ";

struct OwnTopic {
  std::int64_t id;
  std::int64_t sortTime;
};

// Resolves theme_id to a topic of this member, and the handlers that write call it first because
// their SQL matches on id alone.
OwnTopic ownTopic(Context& ctx, std::int64_t member) {
  auto id = ctx.req.requiredId("theme_id");
  auto stmt = ctx.db.prepare("SELECT member_id, sort_time FROM community_topics WHERE id = ?");
  stmt.bindAll({id});
  std::optional<std::int64_t> owner;
  // With no matching row the owner stays empty. requireOwnEntry must then end the request, as the
  // return below reads sort_time from the row.
  if (stmt.step()) owner = stmt.i64(0);
  requireOwnEntry(owner, member);
  return {id, stmt.i64(1)};
}

ApiReply myPosts(Context& ctx) {
  auto member = ctx.requireMember();
  auto limit = ctx.req.integer("limit", 20, 1, 100);
  // Bumped topics come first; the id breaks ties, so topics with the same sort_time keep a stable
  // order.
  auto stmt = ctx.db.prepare(std::string(kTopicSelect) +
                             "WHERE member_id = ? ORDER BY sort_time DESC, id DESC LIMIT ?");
  stmt.bindAll({member, limit});
  json list = json::array();
  while (stmt.step()) list.push_back(topicRecord(ctx, stmt));
  return ApiReply::of({{"items_list", std::move(list)}});
}

ApiReply bumpPost(Context& ctx) {
  auto member = ctx.requireMember();
  auto topic = ownTopic(ctx, member);
  // Has to come before the UPDATE, which replaces the time the cooldown is measured from.
  requireBumpAllowed(topic.sortTime, ctx.now());
  // Only sort_time moves. updated_at stays, so a bump does not look like an edit.
  ctx.db.exec("UPDATE community_topics SET sort_time = ? WHERE id = ?", {ctx.now(), topic.id});
  return ApiReply::of({{"theme_id", topic.id},
                       {"sort_time", ctx.now()},
                       {"next_bump_time", ctx.now() + kBumpCooldownSeconds}});
}

ApiReply editPost(Context& ctx) {
  auto member = ctx.requireMember();
  auto topic = ownTopic(ctx, member);
  auto edit = readPostEdit(ctx, false);
  // The counterpart of bumpPost: updated_at changes and sort_time does not, so an edit keeps the
  // topic's position and cooldown. The class and image count are not editable here.
  ctx.db.exec("UPDATE community_topics SET title = ?, body = ?, region_id = ?, updated_at = ? WHERE id = ?",
              {edit.title, edit.body, edit.regionId, ctx.now(), topic.id});
  return ApiReply::of({{"theme_id", topic.id}});
}

ApiReply deletePost(Context& ctx) {
  auto member = ctx.requireMember();
  auto topic = ownTopic(ctx, member);
  // A single statement, so unlike deleteLife it opens no transaction.
  ctx.db.exec("DELETE FROM community_topics WHERE id = ?", {topic.id});
  return ApiReply::of({{"theme_id", topic.id}});
}

}  // namespace

// Connects the request paths to the file-local handlers; the keys must match what clients send.
void registerMyTopics(Router& router) {
  router["member_community_hub/my_posts"] = myPosts;
  router["member_community_hub/bump_post"] = bumpPost;
  router["member_community_hub/edit_post"] = editPost;
  router["member_community_hub/delete_post"] = deletePost;
}

}  // namespace vorlane::dev
