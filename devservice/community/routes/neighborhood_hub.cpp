// neighborhood_hub: the neighbourhood feed, one post and its comments. Reading needs no session.
#include "auth/members.hpp"
#include "community/community.hpp"
#include "community/wiring.hpp"

namespace vorlane::dev {

namespace {

constexpr std::int64_t kMaxComments = 50;

// Filters shared by the count and the page query; ?1..?4 in this order.
constexpr const char* kFeedWhere =
    "WHERE (?1 = 0 OR p.class_id = ?1) AND (?2 = '' OR p.content_lang = ?2) "
    "AND (?3 = '' OR p.title LIKE ?3 ESCAPE '\\' OR p.body LIKE ?3 ESCAPE '\\' OR p.place LIKE ?3 ESCAPE "
    "'\\') "
    "AND (p.member_id IS NULL OR p.member_id NOT IN (SELECT target_id FROM blocks WHERE member_id = ?4)) ";

// An empty result means no language filter. Values other than zh and ko are refused instead of
// giving an empty feed.
std::string contentLanguage(const ApiRequest& req) {
  auto lang = req.text("content_lang", 10);
  if (!lang.empty() && lang != "zh" && lang != "ko") throw invalidParameter("content_lang");
  return lang;
}

// False for a reader without a session, in which case no query runs.
bool likedBy(Db& db, std::optional<std::int64_t> member, std::int64_t post) {
  return member &&
         db.scalar("SELECT 1 FROM community_likes WHERE member_id = ? AND post_id = ?", {*member, post});
}

void requireLifeTarget(const ApiRequest& req) {
  if (req.text("target_type", 20) != "life") throw invalidParameter("target_type");
}

// Builds one filtered query and uses it for both the total and the page, so the two cannot
// disagree about which posts match. Readers who are not signed in are bound as member 0 for the
// block filter.
ApiReply sectionFeed(Context& ctx) {
  const auto& req = ctx.req;
  if (req.text("section", 20) != "life") throw invalidParameter("section");
  auto page = req.integer("curpage", 1, 1, 100000);
  auto limit = req.integer("limit", 30, 1, 50);
  auto classId = req.integer("class_id", 0, 0, INT32_MAX);
  auto keyword = req.text("keyword", 100);
  auto lang = contentLanguage(req);

  std::vector<SqlValue> filters = {classId, lang, likePattern(keyword), ctx.member.value_or(0)};
  auto base = std::string(kPostSelect) + kFeedWhere;
  // Runs while filters holds just the four values of kFeedWhere; the limit and offset are appended
  // afterwards as ?5 and ?6.
  auto total = ctx.db.scalar("SELECT COUNT(*) FROM (" + base + ")", filters).value_or(0);
  auto pageTotal = pageCount(total, limit);
  filters.emplace_back(std::int64_t{limit});
  // Page 3 with a limit of 30 skips 60 posts.
  filters.emplace_back(std::int64_t{(page - 1) * limit});
  // The id breaks ties between equal sort times; without it a post could appear on two pages or on
  // none.
  auto stmt = ctx.db.prepare(base + "ORDER BY p.sort_time DESC, p.id DESC LIMIT ?5 OFFSET ?6");
  stmt.bindAll(filters);
  json lists = json::array();
  while (stmt.step()) {
    // Column 0 is the post id in kPostSelect. The like lookup runs once per post, at most 50 times
    // with the limit above.
    lists.push_back(
        postRecord(stmt, ctx.service.origin(), ctx.ko(), likedBy(ctx.db, ctx.member, stmt.i64(0))));
  }
  json data = {{"lists", std::move(lists)}, {"total", total}, {"curpage", page}};
  // The chips come with the unfiltered first page only.
  if (page == 1 && classId == 0) {
    json classes = json::array();
    for (const auto& c : communityClasses()) {
      classes.push_back({{"class_id", c.id}, {"class_name", ctx.ko() ? c.ko : c.zh}});
    }
    data["class_list"] = std::move(classes);
  }
  return ApiReply::page(std::move(data), page < pageTotal, pageTotal);
}

// Fetches the row before counting the view, so an unknown id ends in a 404 without an update.
ApiReply lifeDetail(Context& ctx) {
  auto id = ctx.req.requiredId("article_id");
  auto stmt = ctx.db.prepare(std::string(kPostSelect) + "WHERE p.id = ?1");
  stmt.bindAll({id});
  if (!stmt.step()) throw ApiError(kNotFound, "内容不存在或已删除", "게시글이 없거나 삭제되었습니다");
  // Every detail read counts as a view.
  ctx.db.exec("UPDATE community_posts SET view_count = view_count + 1 WHERE id = ?", {id});
  auto info = articleRecord(stmt, ctx.service.origin(), ctx.ko(), likedBy(ctx.db, ctx.member, id));
  // The row was stepped before the UPDATE and still holds the old count. A stored 41 is now 42,
  // and the reply has to say 42 too.
  info["article_click"] = info["article_click"].get<std::int64_t>() + 1;
  return ApiReply::of({{"article_info", std::move(info)}});
}

// Integer division rounds down: 59 seconds is "just now", 90 seconds is 1 minute and 7199 seconds
// is 1 hour. A time in the future gives a negative age and also reads as "just now". From one day
// on, the date is shown without a year.
std::string displayTime(std::int64_t at, std::int64_t now, bool korean) {
  auto ago = now - at;
  if (ago < 60) return korean ? "방금" : "刚刚";
  if (ago < 3600) return std::to_string(ago / 60) + (korean ? "분 전" : "分钟前");
  if (ago < 86400) return std::to_string(ago / 3600) + (korean ? "시간 전" : "小时前");
  // The service's own zone is UTC+8.
  std::time_t local = static_cast<std::time_t>(at + 8 * 3600);
  std::tm tm{};
  // The offset is already added, so the UTC conversion yields UTC+8 wall time whatever zone the
  // host uses. A timestamp of 0 prints as 01-01 08:00.
  gmtime_r(&local, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%m-%d %H:%M", &tm);
  return buffer;
}

// Lists one page of a post's comments. A missing post is a 404, while a post without comments
// gives an empty list. The total is counted from the comment rows, not taken from the post's
// comment_count.
ApiReply commentList(Context& ctx) {
  const auto& req = ctx.req;
  requireLifeTarget(req);
  auto post = req.requiredId("target_id");
  auto page = req.integer("curpage", 1, 1, 100000);
  auto limit = req.integer("limit", 20, 1, kMaxComments);
  // Called for its check alone: a bad content_lang is refused, but a valid one does not filter the
  // comments.
  contentLanguage(req);
  if (!ctx.db.scalar("SELECT 1 FROM community_posts WHERE id = ?", {post})) {
    throw ApiError(kNotFound, "内容不存在或已删除", "게시글이 없거나 삭제되었습니다");
  }
  auto total = ctx.db.scalar("SELECT COUNT(*) FROM community_comments WHERE post_id = ?", {post}).value_or(0);
  // Newest first, so a new comment is on the first page.
  auto stmt = ctx.db.prepare(
      "SELECT c.id, c.member_id, c.author_name, c.content, c.created_at, m.nickname, m.truename "
      "FROM community_comments c LEFT JOIN members m ON m.id = c.member_id WHERE c.post_id = ? "
      "ORDER BY c.created_at DESC, c.id DESC LIMIT ? OFFSET ?");
  stmt.bindAll({post, limit, (page - 1) * limit});
  json list = json::array();
  while (stmt.step()) {
    json comment = {{"comment_id", stmt.i64(0)},
                    {"content", stmt.text(3)},
                    {"created_at", stmt.i64(4)},
                    {"display_time", displayTime(stmt.i64(4), ctx.now(), ctx.ko())}};
    // author_name serves comments without a member. When member_id is set, the member's current
    // nickname replaces it just below, so the order of these two steps matters.
    if (!stmt.text(2).empty()) comment["nickname"] = stmt.text(2);
    if (!stmt.isNull(1)) {
      comment["member_id"] = stmt.i64(1);
      comment["nickname"] = stmt.text(5);
      comment["member_truename"] = stmt.text(6);
      comment["member_avatar"] = avatarUrl(ctx.service.origin(), stmt.i64(1));
    }
    list.push_back(std::move(comment));
  }
  auto pageTotal = pageCount(total, limit);
  // The page fields sit one level deeper than in section_feed, under their own data key.
  return ApiReply::of({{"data",
                        {{"comment_list", std::move(list)},
                         {"total", total},
                         {"hasmore", page < pageTotal},
                         {"curpage", page}}}});
}

}  // namespace

// These keys are the names clients call; renaming one breaks them even though the code still
// compiles.
void registerNeighborhoodHub(Router& router) {
  router["neighborhood_hub/section_feed"] = sectionFeed;
  router["neighborhood_hub/life_detail"] = lifeDetail;
  router["neighborhood_hub/comment_list"] = commentList;
}

}  // namespace vorlane::dev
