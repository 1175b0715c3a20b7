// member_friend: the member's own friends; search, add, alias, delete and block.
#include "auth/members.hpp"
#include "member/wiring.hpp"

namespace vorlane::dev {

namespace {

// Keeps one member's friends as rows of member_friends, one row for each direction, and answers
// with the relation as that member sees it. An accepted add writes both directions and a delete
// removes both, while an alias belongs to one side only. Blocking adds a row to the blocks table
// and leaves the friend rows alone; the relation query looks at blocks first, so a block hides the
// stored status without erasing it. Alias, delete and block all pass through requireOwnFriend
// before they change anything.
constexpr std::size_t kMaxAliasBytes = 30 * 4;

// The name a member goes by: real name, else nickname, else account.
constexpr const char* kNameSql =
    "CASE WHEN m.truename <> '' THEN m.truename WHEN m.nickname <> '' THEN m.nickname ELSE m.username END";

// Blocking lives in the market's block table, so releasing a block there restores the friend.
constexpr const char* kRelationSql =
    "CASE WHEN EXISTS (SELECT 1 FROM blocks b WHERE b.member_id = ?1 AND b.target_id = m.id) THEN 'blocked' "
    "ELSE COALESCE((SELECT f.status FROM member_friends f WHERE f.member_id = ?1 AND f.friend_id = m.id), "
    "'none') END";

// Reads columns by position, so every query handed to it must select id, username, shown name,
// relation and alias in that order, as list and search do.
json memberRecord(const Statement& row, const std::string& origin) {
  auto id = row.i64(0);
  return {{"member_id", std::to_string(id)}, {"member_name", row.text(1)},
          {"raw_name", row.text(2)},         {"avatar_url", avatarUrl(origin, id)},
          {"friend_status", row.text(3)},    {"friend_alias", row.text(4)}};
}

// Direction matters: it asks whether `member` blocked `target`, and add calls it both ways round
// with different outcomes.
bool blockedBy(Db& db, std::int64_t member, std::int64_t target) {
  return db.scalar("SELECT 1 FROM blocks WHERE member_id = ? AND target_id = ?", {member, target})
      .has_value();
}

// The member's own friend row for the id in the request, or a refusal: another member's
// friends and strangers are not theirs to change.
std::int64_t requireOwnFriend(Context& ctx, std::int64_t member) {
  auto id = ctx.req.requiredId("member_id");
  // The row is looked up from the member's own side, and its status is not tested, so a pending
  // request passes as well as an accepted friend.
  if (!ctx.db.scalar("SELECT 1 FROM member_friends WHERE member_id = ? AND friend_id = ?", {member, id})) {
    throw ApiError(kNotFound, "该会员不是你的好友", "친구 목록에 없는 회원입니다");
  }
  return id;
}

// Newest friendships come first. Friends the member has blocked are left out unless
// include_blocked is 1, and then they show as 'blocked' whatever status their friend row holds.
ApiReply list(Context& ctx) {
  auto member = ctx.requireMember();
  auto includeBlocked = ctx.req.integer("include_blocked", 0, 0, 1);
  auto limit = ctx.req.integer("limit", 80, 1, 200);
  // kRelationSql refers to ?1 and to the alias m, so the member must stay the first bound value
  // and the members table must keep that alias.
  auto stmt = ctx.db.prepare(std::string("SELECT m.id, m.username, ") + kNameSql + ", " + kRelationSql +
                             ", f.alias FROM member_friends f JOIN members m ON m.id = f.friend_id "
                             "WHERE f.member_id = ?1 AND (?3 = 1 OR NOT EXISTS (SELECT 1 FROM blocks b WHERE "
                             "b.member_id = ?1 AND b.target_id = f.friend_id)) "
                             "ORDER BY f.created_at DESC, m.id LIMIT ?2");
  stmt.bindAll({member, limit, includeBlocked});
  json friends = json::array();
  while (stmt.step()) friends.push_back(memberRecord(stmt, ctx.service.origin()));
  return ApiReply::of({{"friend_list", std::move(friends)}});
}

// Finds other members by part of the account, real name or nickname, or by the full phone number,
// and shows how each one stands to the searcher. Strangers come back with the relation 'none' and
// an empty alias.
ApiReply search(Context& ctx) {
  auto member = ctx.requireMember();
  auto keyword = ctx.req.required("keyword", 60);
  auto limit = ctx.req.integer("limit", 30, 1, 50);
  // A phone number finds its member only when typed whole.
  auto phone = normalisePhone(keyword);
  // The test ?3 <> '' keeps a keyword that yields no phone from matching members whose phone is
  // empty. The outer brackets around the OR terms keep the exclusion of the searcher in force for
  // each of them.
  auto stmt =
      ctx.db.prepare(std::string("SELECT m.id, m.username, ") + kNameSql + ", " + kRelationSql +
                     ", COALESCE((SELECT f.alias FROM member_friends f WHERE f.member_id = ?1 AND "
                     "f.friend_id = m.id), '') FROM members m WHERE m.id <> ?1 AND (m.username LIKE ?2 "
                     "ESCAPE '\\' OR m.truename LIKE ?2 ESCAPE '\\' OR m.nickname LIKE ?2 ESCAPE '\\' "
                     "OR (?3 <> '' AND m.phone = ?3)) ORDER BY m.id LIMIT ?4");
  // The ESCAPE clauses in the query belong to likePattern: both have to agree on the backslash for
  // a typed % or _ to count as plain text.
  stmt.bindAll({member, likePattern(keyword), phone, limit});
  json members = json::array();
  while (stmt.step()) members.push_back(memberRecord(stmt, ctx.service.origin()));
  return ApiReply::of({{"member_list", std::move(members)}});
}

// Refuses oneself, unknown members and members the caller has blocked, then writes the caller's
// row and, when accepted, the other side's too. Example: if 7 adds 9 and 9 has blocked 7, only the
// row 7 to 9 is written, as 'pending'. Once that block is gone, a second add turns it into
// 'accepted' and creates the row 9 to 7.
ApiReply add(Context& ctx) {
  auto member = ctx.requireMember();
  auto target = ctx.req.requiredId("member_id");
  ctx.req.text("source_type", 60);
  if (target == member)
    throw ApiError(kRefused, "不能添加自己为好友", "자기 자신은 친구로 추가할 수 없습니다");
  if (!ctx.db.scalar("SELECT 1 FROM members WHERE id = ?", {target})) {
    throw ApiError(kNotFound, "会员不存在", "회원을 찾을 수 없습니다");
  }
  if (blockedBy(ctx.db, member, target)) {
    throw ApiError(kRefused, "你已屏蔽该会员，请先解除屏蔽", "차단한 회원입니다. 먼저 차단을 해제해 주세요");
  }
  Transaction tx(ctx.db);
  // Members accept at once unless the other side blocked them; then the request waits.
  std::string status = blockedBy(ctx.db, target, member) ? "pending" : "accepted";
  // Adding again never lowers an accepted row to 'pending'; a row in another status takes the new
  // one. The alias and the first created_at stay as they were.
  ctx.db.exec(
      "INSERT INTO member_friends (member_id, friend_id, status, created_at) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (member_id, friend_id) DO UPDATE SET status = CASE WHEN status = 'accepted' THEN status "
      "ELSE excluded.status END",
      {member, target, status, ctx.now()});
  // The reverse row is forced to 'accepted', so a request that was waiting on the other side is
  // settled by this add.
  if (status == "accepted") {
    ctx.db.exec(
        "INSERT INTO member_friends (member_id, friend_id, status, created_at) VALUES (?, ?, 'accepted', ?) "
        "ON CONFLICT (member_id, friend_id) DO UPDATE SET status = 'accepted'",
        {target, member, ctx.now()});
  }
  // Read back because the conflict rule may have kept an older status: an accepted row stays
  // accepted even when this call worked out 'pending'.
  auto shown = ctx.db.scalarText("SELECT status FROM member_friends WHERE member_id = ? AND friend_id = ?",
                                 {member, target});
  tx.commit();
  return ApiReply::of({{"member_id", std::to_string(target)}, {"friend_status", shown.value_or(status)}});
}

// Changes only the caller's row, so the friend neither sees nor shares the alias; an empty text
// clears it.
ApiReply alias(Context& ctx) {
  auto member = ctx.requireMember();
  auto target = requireOwnFriend(ctx, member);
  auto text = ctx.req.text("alias", kMaxAliasBytes);
  ctx.db.exec("UPDATE member_friends SET alias = ? WHERE member_id = ? AND friend_id = ?",
              {text, member, target});
  return ApiReply::of({{"member_id", std::to_string(target)}, {"friend_alias", text}});
}

ApiReply remove(Context& ctx) {
  auto member = ctx.requireMember();
  auto target = requireOwnFriend(ctx, member);
  // A friendship ends on both sides.
  ctx.db.exec(
      "DELETE FROM member_friends WHERE (member_id = ?1 AND friend_id = ?2) OR "
      "(member_id = ?2 AND friend_id = ?1)",
      {member, target});
  return ApiReply::of({{"member_id", std::to_string(target)}});
}

// Works on friends only and keeps both friend rows, so list drops the friend while the block
// stands and shows them again, alias included, when it is gone.
ApiReply block(Context& ctx) {
  auto member = ctx.requireMember();
  auto target = requireOwnFriend(ctx, member);
  // The name is copied into the block row at this moment and is not refreshed when the same member
  // is blocked again.
  auto name =
      ctx.db.scalarText(std::string("SELECT ") + kNameSql + " FROM members m WHERE m.id = ?", {target});
  ctx.db.exec(
      "INSERT INTO blocks (member_id, target_id, target_name, reason, content_type, content_id, "
      "content_title, "
      "route, created_at) VALUES (?, ?, ?, '', 'member', ?, '', '', ?) "
      "ON CONFLICT (member_id, target_id) DO UPDATE SET created_at = excluded.created_at",
      {member, target, name.value_or(""), std::to_string(target), ctx.now()});
  // Looked up by the pair, since on a repeated block the upsert updates the existing row and the
  // last insert id would not point to it.
  auto id = ctx.db.scalar("SELECT id FROM blocks WHERE member_id = ? AND target_id = ?", {member, target});
  return ApiReply::of({{"block_id", id.value_or(0)}, {"member_id", std::to_string(target)}});
}

}  // namespace

void registerMemberFriend(Router& router) {
  router["member_friend/list"] = list;
  router["member_friend/search"] = search;
  router["member_friend/add"] = add;
  router["member_friend/alias"] = alias;
  router["member_friend/delete"] = remove;
  router["member_friend/block"] = block;
}

}  // namespace vorlane::dev
