// member_neighborhood_hub: a member's comments, likes and own posts in the neighbourhood feed.
#include "community/community.hpp"
#include "community/wiring.hpp"
#include "market/uploads.hpp"

namespace vorlane::dev {

namespace {

constexpr std::size_t kMaxCommentBytes = 2000;
// Four bytes is the longest UTF-8 sequence, so 80 characters fit whatever the script; with
// three-byte characters 106 fit.
constexpr std::size_t kMaxTitleBytes = 80 * 4;
constexpr std::size_t kMaxBodyBytes = 5000 * 4;

// Shared gate for comments and likes: accepts only the target type "life" and returns the id of a
// post that exists, so the handlers can insert rows without checking again.
std::int64_t requirePost(Context& ctx) {
  if (ctx.req.text("target_type", 20) != "life") throw invalidParameter("target_type");
  auto id = ctx.req.requiredId("target_id");
  if (!ctx.db.scalar("SELECT 1 FROM community_posts WHERE id = ?", {id})) {
    throw ApiError(kNotFound, "内容不存在或已删除", "게시글이 없거나 삭제되었습니다");
  }
  return id;
}

ApiReply addComment(Context& ctx) {
  auto member = ctx.requireMember();
  auto post = requirePost(ctx);
  auto content = ctx.req.required("content", kMaxCommentBytes);
  // Only top-level comments: replies to comments are not offered.
  ctx.req.integer("parent_id", 0, 0, 0);
  ctx.req.integer("root_id", 0, 0, 0);
  // The comment and the post's counter change together; an error between them must not leave
  // comment_count out of step with the rows.
  Transaction tx(ctx.db);
  ctx.db.exec("INSERT INTO community_comments (post_id, member_id, content, created_at) VALUES (?, ?, ?, ?)",
              {post, member, content, ctx.now()});
  auto id = ctx.db.lastInsertId();
  ctx.db.exec("UPDATE community_posts SET comment_count = comment_count + 1 WHERE id = ?", {post});
  tx.commit();
  return ApiReply::of({{"comment_id", id}});
}

// Sets the like to the requested state instead of flipping it, so repeating a request is harmless.
// From a count of 3, liked=1 sent twice gives 4 both times.
ApiReply toggleLike(Context& ctx) {
  auto member = ctx.requireMember();
  auto post = requirePost(ctx);
  // The default of -1 lies outside the accepted 0..1, which is how an absent parameter is told
  // from an explicit 0.
  auto liked = ctx.req.integer("liked", -1, 0, 1);
  if (liked < 0) throw missingParameter("liked");
  Transaction tx(ctx.db);
  // A like counts once per member; taking one back that was never given changes nothing.
  if (liked == 1) {
    // exec gives the number of changed rows; an ignored duplicate yields 0 and the counter stays
    // as it was.
    if (ctx.db.exec("INSERT OR IGNORE INTO community_likes (member_id, post_id, created_at) VALUES (?, ?, ?)",
                    {member, post, ctx.now()}) > 0) {
      ctx.db.exec("UPDATE community_posts SET like_count = like_count + 1 WHERE id = ?", {post});
    }
  } else if (ctx.db.exec("DELETE FROM community_likes WHERE member_id = ? AND post_id = ?", {member, post}) >
             0) {
    ctx.db.exec("UPDATE community_posts SET like_count = MAX(0, like_count - 1) WHERE id = ?", {post});
  }
  // Read before the commit, so the reply shows the count as this change left it.
  auto count = ctx.db.scalar("SELECT like_count FROM community_posts WHERE id = ?", {post}).value_or(0);
  tx.commit();
  return ApiReply::of({{"liked", liked}, {"like_count", count}});
}

// First step of publishing with pictures. The returned image_name is what the client later passes
// to publish_life in image_paths; both sides use the owner kind "life" and the same member.
ApiReply lifeImageUpload(Context& ctx) {
  auto member = ctx.requireMember();
  auto name = storeUpload(ctx.db, ctx.service, member, "life", ctx.req);
  return ApiReply::of({{"image_name", name}, {"url", uploadUrl(ctx.service.origin(), name)}});
}

// The district, else the town, that a publication names; 0 when it names none we know.
std::int64_t knownArea(Context& ctx) {
  auto area = ctx.req.integer("area_id", 0, 0, INT32_MAX);
  if (area != 0 && ctx.db.scalar("SELECT 1 FROM regions WHERE id = ?", {area})) return area;
  auto city = ctx.req.integer("city_id", 0, 0, INT32_MAX);
  if (city != 0 && ctx.db.scalar("SELECT 1 FROM regions WHERE id = ?", {city})) return city;
  return 0;
}

// Checks the fields first, then claims the uploads, inserts the post and attaches the photos in
// one transaction. author_name is left at its empty default, so readers see the member's own
// names.
ApiReply publishLife(Context& ctx) {
  auto member = ctx.requireMember();
  const auto& req = ctx.req;
  auto title = req.required("title", kMaxTitleBytes);
  auto body = req.required("body", kMaxBodyBytes);
  auto location = req.text("location", 400);
  if (location.empty()) location = req.text("area_info", 400);
  auto classId = req.integer("class_id", 22, 1, INT32_MAX);
  if (!findCommunityClass(classId)) throw invalidParameter("class_id");
  auto area = knownArea(ctx);
  // image_paths may come as a JSON value in the parameters or as plain text, which is wrapped in a
  // JSON string; claimUploads receives either form.
  json names = req.jsonParams.is_object() && req.jsonParams.contains("image_paths")
                   ? req.jsonParams["image_paths"]
                   : json(req.text("image_paths", 2000));
  Transaction tx(ctx.db);
  auto images = claimUploads(ctx.db, member, "life", names);
  auto now = ctx.now();
  ctx.db.exec(
      "INSERT INTO community_posts (member_id, class_id, content_lang, title, body, place, area_id, "
      "created_at, "
      "sort_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {member, classId, writtenLanguage(title + body), title, body, location, area, now, now});
  // Read the id straight after the INSERT: attachPhotos may insert rows of its own, and it needs
  // this id as the photos' owner.
  auto id = ctx.db.lastInsertId();
  attachPhotos(ctx.db, "life", id, images);
  tx.commit();
  return ApiReply::of({{"article_id", id}});
}

}  // namespace

// The handlers are local to this file, so a new one can be reached only once it is entered here.
void registerMemberNeighborhoodHub(Router& router) {
  router["member_neighborhood_hub/add_comment"] = addComment;
  router["member_neighborhood_hub/toggle_like"] = toggleLike;
  router["member_neighborhood_hub/life_image_upload"] = lifeImageUpload;
  router["member_neighborhood_hub/publish_life"] = publishLife;
}

}  // namespace vorlane::dev
