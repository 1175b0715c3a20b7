// member_inform: reports of content to the service's moderators.
#include "member/safety.hpp"
#include "member/wiring.hpp"

namespace vorlane::dev {

namespace {

// Stores a member's report about a piece of content and lists the reports that same member has
// sent. Adding checks the required fields, inserts one row, logs it and answers with the new id;
// the list comes from memberReports. Each accepted report is a new row, with no merging of repeats
// here.
ApiReply add(Context& ctx) {
  auto member = ctx.requireMember();
  const auto& req = ctx.req;
  auto actionType = req.text("action_type", 20);
  // The action may be left out, but if sent it must be "report"; the insert writes that word
  // itself.
  if (!actionType.empty() && actionType != "report") {
    throw invalidParameter("action_type");
  }
  auto reason = req.required("reason", 200);
  auto contentType = req.required("content_type", 40);
  auto contentId = req.required("content_id", 40);
  // The author is optional, and 0 is stored when none is named.
  auto authorId = req.integer("author_id", 0, 0, INT64_MAX);
  ctx.db.exec(
      "INSERT INTO reports (member_id, action_type, reason, content_type, content_id, content_title, "
      "content_text, author_id, author_name, route, created_at) VALUES (?, 'report', ?, ?, ?, ?, ?, ?, ?, ?, "
      "?)",
      {member, reason, contentType, contentId, req.text("content_title", 300), req.text("content_text", 5000),
       authorId, req.text("author_name", 100), req.text("route", 200), ctx.now()});
  // Must directly follow the insert, before another one on this connection changes the last id.
  auto id = ctx.db.lastInsertId();
  ctx.service.log("inform: member " + std::to_string(member) + " reported " + contentType + " " + contentId);
  return ApiReply::of({{"inform_id", id}, {"status", "submitted"}});
}

ApiReply list(Context& ctx) {
  auto member = ctx.requireMember();
  return ApiReply::of({{"inform_list", memberReports(ctx.db, member, ctx.ko())}});
}

}  // namespace

void registerMemberInform(Router& router) {
  router["member_inform/inform_add"] = add;
  router["member_inform/inform_list"] = list;
}

}  // namespace vorlane::dev
