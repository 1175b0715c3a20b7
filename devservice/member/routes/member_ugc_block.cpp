// member_ugc_block: hiding another member's content from one's own lists.
#include "member/safety.hpp"
#include "member/wiring.hpp"

namespace vorlane::dev {

namespace {

// Lets a member block another member, list the blocks and release them, with one row per pair in
// the blocks table. Adding can also undo a block when block_state is 0, naming the author, while
// release takes the id of the block itself. The friend routes write to the same table, so
// releasing a block here also ends one made there.
ApiReply add(Context& ctx) {
  auto member = ctx.requireMember();
  const auto& req = ctx.req;
  auto actionType = req.text("action_type", 20);
  if (!actionType.empty() && actionType != "block") {
    throw invalidParameter("action_type");
  }
  auto target = req.integer("target_author_id", 0, 0, INT64_MAX);
  // The default 0 stands for a missing author, so a 0 sent by the client is answered the same way.
  if (target == 0) throw missingParameter("target_author_id");
  if (target == member) throw ApiError(kRefused, "无法屏蔽自己", "자기 자신은 차단할 수 없습니다");
  if (!ctx.db.scalar("SELECT id FROM members WHERE id = ?", {target})) {
    throw ApiError(kNotFound, "会员不存在", "회원을 찾을 수 없습니다");
  }
  auto state = req.integer("block_state", 1, 0, 1);
  // Deleting a block that does not exist changes nothing and gives the same answer, so the call
  // can be repeated.
  if (state == 0) {
    ctx.db.exec("DELETE FROM blocks WHERE member_id = ? AND target_id = ?", {member, target});
    return ApiReply::of({{"block_state", 0}, {"target_author_id", target}});
  }
  // Blocking the same member again updates the reason and the time of the row already there; its
  // id, the stored name and the content details stay from the first time.
  ctx.db.exec(
      "INSERT INTO blocks (member_id, target_id, target_name, reason, content_type, content_id, "
      "content_title, "
      "route, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
      "ON CONFLICT (member_id, target_id) DO UPDATE SET reason = excluded.reason, created_at = "
      "excluded.created_at",
      {member, target, req.text("target_author_name", 100), req.text("reason", 200),
       req.text("content_type", 40), req.text("content_id", 40), req.text("content_title", 300),
       req.text("route", 200), ctx.now()});
  // The pair finds the row in both cases, new or updated, where the last insert id would only fit
  // a new one.
  auto id = ctx.db.scalar("SELECT id FROM blocks WHERE member_id = ? AND target_id = ?", {member, target});
  return ApiReply::of({{"block_id", id.value_or(0)}, {"block_state", 1}, {"target_author_id", target}});
}

ApiReply list(Context& ctx) {
  auto member = ctx.requireMember();
  // Released blocks are deleted, so only the active state has entries.
  auto state = ctx.req.integer("state", 1, 0, 1);
  return ApiReply::of({{"block_list", state == 1 ? memberBlocks(ctx.db, member, ctx.ko()) : json::array()}});
}

// The member is passed along with the block id, so that an id alone is not enough to release a
// block.
ApiReply release(Context& ctx) {
  auto member = ctx.requireMember();
  auto id = ctx.req.requiredId("block_id");
  // Another member's block answers as a missing one.
  if (!releaseMemberBlock(ctx.db, member, id)) {
    throw ApiError(kNotFound, "屏蔽记录不存在", "차단 기록을 찾을 수 없습니다");
  }
  return ApiReply::of({{"block_id", id}, {"block_state", 0}});
}

}  // namespace

void registerMemberUgcBlock(Router& router) {
  router["member_ugc_block/block_add"] = add;
  router["member_ugc_block/block_list"] = list;
  router["member_ugc_block/block_release"] = release;
}

}  // namespace vorlane::dev
