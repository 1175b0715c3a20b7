// member_points: the member's points ledger and the earning rules.
#include "member/member_tools.hpp"
#include "member/wiring.hpp"

namespace vorlane::dev {

namespace {

// Shows the member's points ledger ten lines at a time and the table of earning rules. It only
// reads; the balance and the log rows are written elsewhere, for example when a voucher is paid
// for with points.
constexpr std::int64_t kPageSize = 10;

ApiReply pointsLog(Context& ctx) {
  auto member = ctx.requireMember();
  auto page = ctx.req.integer("curpage", 1, 1, 100000);
  auto total = ctx.db.scalar("SELECT COUNT(*) FROM points_log WHERE member_id = ?", {member}).value_or(0);
  auto pageTotal = pageCount(total, kPageSize);
  // Lines written in the same second are ordered by id, so the pages stay stable.
  auto stmt = ctx.db.prepare(
      "SELECT id, stage, points, desc_zh, desc_ko, created_at FROM points_log WHERE member_id = ? "
      "ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?");
  // Page 3 skips (3 - 1) * 10 = 20 lines.
  stmt.bindAll({member, kPageSize, (page - 1) * kPageSize});
  json list = json::array();
  while (stmt.step()) {
    // Both languages are sent with each line, so the answer does not depend on the language of the
    // request.
    list.push_back({{"pl_id", stmt.i64(0)},
                    {"pl_stage", stmt.text(1)},
                    {"pl_points", stmt.i64(2)},
                    {"pl_desc_zh", stmt.text(3)},
                    {"pl_desc_ko", stmt.text(4)},
                    {"pl_addtime", stmt.i64(5)},
                    {"pl_addtime_text", toolTimeText(stmt.i64(5))}});
  }
  return ApiReply::page({{"log_list", std::move(list)}, {"total", total}, {"curpage", page}},
                        page < pageTotal, pageTotal);
}

// Asks for no signed-in member, since the rules are the same for everyone.
ApiReply pointsRule(Context& ctx) {
  auto stmt = ctx.db.prepare("SELECT name, value FROM points_rules ORDER BY name");
  // Starts as an object so that an empty table answers {} and not null.
  json rules = json::object();
  while (stmt.step()) rules[stmt.text(0)] = stmt.i64(1);
  return ApiReply::of({{"rules", std::move(rules)}});
}

}  // namespace

void registerMemberPoints(Router& router) {
  router["member_points/pointslog"] = pointsLog;
  router["member_points/points_rule"] = pointsRule;
}

}  // namespace vorlane::dev
