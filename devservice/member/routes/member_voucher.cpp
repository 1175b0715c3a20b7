// member_voucher: vouchers the member holds and the templates they can receive.
#include "mall/mall.hpp"
#include "member/member_tools.hpp"
#include "member/wiring.hpp"

namespace vorlane::dev {

namespace {

// Lists the vouchers a member holds, lists the templates on offer and turns a template into a held
// voucher. refusalFor is the shared rule: the template list uses it to label each button, and
// receive runs it again before it writes, since things may have changed since the list was shown.
// Receiving copies the price and minimum into the member's voucher, raises the template's given
// count and charges the points, all in one transaction.
constexpr std::int64_t kPageSize = 10;

// What keeps the member from receiving a template; empty when nothing does. The list shows a
// short state on the template's button; receiving anyway answers the whole sentence.
struct Refusal {
  std::string zh;
  std::string ko;
  std::string stateZh;
  std::string stateKo;
};

// Checks expiry, the member's own limit, the remaining stock and the points, in that order, so the
// first obstacle decides the message. A template still counts as valid in the very second of
// end_at.
std::optional<Refusal> refusalFor(Db& db, std::int64_t member, std::int64_t templateId, std::int64_t now) {
  auto stmt =
      db.prepare("SELECT points, each_limit, total, given, end_at FROM voucher_templates WHERE id = ?");
  stmt.bindAll({templateId});
  // A missing template reads as expired here; receive tests for existence beforehand so it can
  // answer "not found" instead.
  if (!stmt.step() || stmt.i64(4) < now)
    return Refusal{"优惠券已失效", "만료된 쿠폰입니다", "已失效", "만료"};
  auto held = db.scalar("SELECT COUNT(*) FROM member_vouchers WHERE member_id = ? AND template_id = ?",
                        {member, templateId})
                  .value_or(0);
  // Vouchers already used count too: with a limit of 2, one used and one unused voucher close the
  // template to this member.
  if (held >= stmt.i64(1)) {
    return Refusal{"已达领取上限", "받을 수 있는 수량을 모두 받았습니다", "已领取", "받기 완료"};
  }
  if (stmt.i64(3) >= stmt.i64(2)) return Refusal{"已领完", "모두 소진되었습니다", "已领完", "소진"};
  // No wallet row means 0 points, which still passes for a template that costs nothing, as 0 < 0
  // is false.
  auto points = db.scalar("SELECT points FROM member_wallets WHERE member_id = ?", {member}).value_or(0);
  if (points < stmt.i64(0)) return Refusal{"积分不足", "포인트가 부족합니다", "积分不足", "포인트 부족"};
  return std::nullopt;
}

// An unknown store gives an empty name, so the voucher is still listed.
std::string storeName(Db& db, std::int64_t store, bool korean) {
  return db
      .scalarText(korean ? "SELECT name_ko FROM mall_stores WHERE id = ?"
                         : "SELECT name_zh FROM mall_stores WHERE id = ?",
                  {store})
      .value_or("");
}

ApiReply voucherList(Context& ctx) {
  auto member = ctx.requireMember();
  auto page = ctx.req.integer("curpage", 1, 1, 100000);
  // 1 usable, 2 used, 3 expired.
  auto state = ctx.req.integer("voucher_state", 1, 1, 3);
  // A used voucher is state 2 even after its end date. A voucher whose template is gone has no end
  // date to compare, so it stays in state 1 until used.
  const std::string where =
      "FROM member_vouchers v LEFT JOIN voucher_templates t ON t.id = v.template_id WHERE v.member_id = ?1 "
      "AND "
      "CASE WHEN v.used = 1 THEN 2 WHEN t.id IS NOT NULL AND t.end_at < ?2 THEN 3 ELSE 1 END = ?3 ";
  auto total = ctx.db.scalar("SELECT COUNT(*) " + where, {member, ctx.now(), state}).value_or(0);
  auto pageTotal = pageCount(total, kPageSize);
  auto stmt =
      ctx.db.prepare("SELECT v.id, v.store_id, v.price, v.min_amount, t.title_zh, t.title_ko, t.end_at " +
                     where + "ORDER BY v.id DESC LIMIT ?4 OFFSET ?5");
  // The first three values match those bound for the count, because both statements share the
  // `where` text and its numbered parameters.
  stmt.bindAll({member, ctx.now(), state, kPageSize, (page - 1) * kPageSize});
  json list = json::array();
  while (stmt.step()) {
    // The left join leaves the template columns null when the template is gone; such a voucher
    // gets a general title in the member's language.
    json record = {{"voucher_id", std::to_string(stmt.i64(0))},
                   {"voucher_title",
                    stmt.isNull(4) ? (ctx.ko() ? "매장 쿠폰" : "店铺优惠券") : stmt.text(ctx.ko() ? 5 : 4)},
                   {"voucher_price", moneyText(stmt.f64(2))},
                   {"voucher_limit", moneyText(stmt.f64(3))},
                   {"voucher_state", state},
                   {"store_id", stmt.i64(1)},
                   {"store_name", storeName(ctx.db, stmt.i64(1), ctx.ko())}};
    // Without a template there is no end date, and both date fields are left out of the record.
    if (!stmt.isNull(6)) {
      record["voucher_end_date"] = stmt.i64(6);
      record["voucher_end_date_text"] = toolDayText(stmt.i64(6));
    }
    list.push_back(std::move(record));
  }
  return ApiReply::page({{"voucher_list", std::move(list)}, {"total", total}, {"curpage", page}},
                        page < pageTotal, pageTotal);
}

// Shows templates that have not ended, including those the member cannot receive, so the button
// can say why.
ApiReply templateList(Context& ctx) {
  auto member = ctx.requireMember();
  auto page = ctx.req.integer("curpage", 1, 1, 100000);
  auto total =
      ctx.db.scalar("SELECT COUNT(*) FROM voucher_templates WHERE end_at >= ?", {ctx.now()}).value_or(0);
  auto pageTotal = pageCount(total, kPageSize);
  // end_at >= now is the exact opposite of the expiry test in refusalFor, so both draw the line at
  // the same second.
  auto stmt = ctx.db.prepare(
      "SELECT id, store_id, title_zh, title_ko, price, min_amount, points, each_limit, total, given, end_at "
      "FROM voucher_templates WHERE end_at >= ? ORDER BY id LIMIT ? OFFSET ?");
  stmt.bindAll({ctx.now(), kPageSize, (page - 1) * kPageSize});
  json list = json::array();
  while (stmt.step()) {
    auto id = stmt.i64(0);
    // Runs its own lookups for each template, at most ten times because of the page size.
    auto refusal = refusalFor(ctx.db, member, id, ctx.now());
    list.push_back({{"voucher_t_id", std::to_string(id)},
                    {"voucher_t_title", stmt.text(ctx.ko() ? 3 : 2)},
                    {"voucher_t_store_id", stmt.i64(1)},
                    {"voucher_t_storename", storeName(ctx.db, stmt.i64(1), ctx.ko())},
                    {"voucher_t_price", moneyText(stmt.f64(4))},
                    {"voucher_t_limit", moneyText(stmt.f64(5))},
                    {"voucher_t_points", stmt.i64(6)},
                    {"voucher_t_eachlimit", stmt.i64(7)},
                    {"voucher_t_total", stmt.i64(8)},
                    {"voucher_t_giveout", stmt.i64(9)},
                    {"voucher_t_end_date", stmt.i64(10)},
                    {"voucher_t_end_date_text", toolDayText(stmt.i64(10))},
                    {"can_receive", refusal ? 0 : 1},
                    {"receive_message", refusal ? (ctx.ko() ? refusal->stateKo : refusal->stateZh) : ""}});
  }
  return ApiReply::page({{"template_list", std::move(list)}, {"total", total}, {"curpage", page}},
                        page < pageTotal, pageTotal);
}

ApiReply receive(Context& ctx) {
  auto member = ctx.requireMember();
  auto id = ctx.req.requiredId("tid");
  // Opened before the checks, so that the limits are read in the same transaction that writes the
  // voucher and the count.
  Transaction tx(ctx.db);
  if (!ctx.db.scalar("SELECT 1 FROM voucher_templates WHERE id = ?", {id})) {
    throw ApiError(kNotFound, "优惠券不存在", "쿠폰을 찾을 수 없습니다");
  }
  if (auto refusal = refusalFor(ctx.db, member, id, ctx.now()))
    throw ApiError(kRefused, refusal->zh, refusal->ko);
  auto stmt = ctx.db.prepare(
      "SELECT store_id, price, min_amount, points, title_zh, title_ko FROM voucher_templates WHERE id = ?");
  // The statement stays on its row until the end of the function: the cost and the titles are read
  // from it after the insert and the update.
  stmt.bindAll({id});
  stmt.step();
  ctx.db.exec(
      "INSERT INTO member_vouchers (member_id, store_id, template_id, price, min_amount) VALUES (?, ?, ?, ?, "
      "?)",
      {member, stmt.i64(0), id, stmt.f64(1), stmt.f64(2)});
  // Taken before addPoints is called, since an insert made there would replace the last id.
  auto voucher = ctx.db.lastInsertId();
  ctx.db.exec("UPDATE voucher_templates SET given = given + 1 WHERE id = ?", {id});
  // A free template writes no ledger line. Otherwise the cost goes in as a negative amount, so a
  // price of 50 points is recorded as -50.
  if (auto cost = stmt.i64(3); cost > 0) {
    addPoints(ctx.db, member, "app", -cost, "兑换优惠券：" + stmt.text(4), "쿠폰 교환: " + stmt.text(5),
              ctx.now());
  }
  tx.commit();
  return ApiReply::of({{"voucher_id", std::to_string(voucher)}});
}

}  // namespace

void registerMemberVoucher(Router& router) {
  router["member_voucher/voucher_list"] = voucherList;
  router["member_voucher/template_list"] = templateList;
  router["member_voucher/voucher_freeex"] = receive;
}

}  // namespace vorlane::dev
