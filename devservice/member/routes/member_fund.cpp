// member_fund: the member's balance ledger and recharge by card.
#include <cctype>
#include <optional>

#include "member/member_tools.hpp"
#include "member/wiring.hpp"

namespace vorlane::dev {

namespace {

constexpr std::int64_t kPageSize = 10;
// Five card numbers that name no card lock the member out of recharging for ten minutes.
constexpr std::int64_t kCardTries = 5;
constexpr std::int64_t kCardLockSeconds = 600;

ApiReply balanceLog(Context& ctx) {
  auto member = ctx.requireMember();
  auto page = ctx.req.integer("curpage", 1, 1, 100000);
  auto total = ctx.db.scalar("SELECT COUNT(*) FROM balance_log WHERE member_id = ?", {member}).value_or(0);
  auto pageTotal = pageCount(total, kPageSize);
  auto stmt = ctx.db.prepare(
      "SELECT id, type, amount, desc_zh, desc_ko, created_at FROM balance_log WHERE member_id = ? "
      "ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?");
  stmt.bindAll({member, kPageSize, (page - 1) * kPageSize});
  // Lines of one day travel together under that day.
  json groups = json::array();
  while (stmt.step()) {
    auto at = stmt.i64(5);
    auto day = toolDayText(at);
    if (groups.empty() || groups.back()["date"] != day)
      groups.push_back({{"date", day}, {"list", json::array()}});
    groups.back()["list"].push_back({{"lg_id", stmt.i64(0)},
                                     {"lg_type", stmt.text(1)},
                                     {"lg_av_amount", stmt.f64(2)},
                                     {"lg_desc", stmt.text(ctx.ko() ? 4 : 3)},
                                     {"lg_add_time", at},
                                     {"lg_add_time_text", toolTimeText(at)}});
  }
  return ApiReply::page(std::move(groups), page < pageTotal, pageTotal);
}

// Card numbers are digits and letters; spaces and dashes as printed on a card are dropped.
std::string cardKey(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '-') continue;
    if (!std::isalnum(static_cast<unsigned char>(c))) throw invalidParameter("rc_sn");
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (out.empty()) throw missingParameter("rc_sn");
  return out;
}

// Refuses every try while the member's last kCardTries wrong numbers fall within kCardLockSeconds.
void requireCardTriesLeft(Db& db, std::int64_t member, std::int64_t now) {
  auto oldest =
      db.scalar("SELECT at FROM recharge_failures WHERE member_id = ? ORDER BY at DESC LIMIT 1 OFFSET ?",
                {member, kCardTries - 1});
  if (!oldest || *oldest + kCardLockSeconds <= now) return;
  auto minutes = std::to_string((*oldest + kCardLockSeconds - now + 59) / 60);
  throw ApiError(kTooMany, "充值卡号错误次数过多，请 " + minutes + " 分钟后再试",
                 "충전 카드 번호를 너무 많이 잘못 입력했습니다. " + minutes + "분 후에 다시 시도해 주세요");
}

ApiReply rechargeCard(Context& ctx) {
  auto member = ctx.requireMember();
  auto sn = cardKey(ctx.req.required("rc_sn", 64));
  requireCardTriesLeft(ctx.db, member, ctx.now());
  std::optional<double> amount;
  {
    auto stmt = ctx.db.prepare("SELECT amount FROM recharge_cards WHERE sn = ?");
    stmt.bindAll({sn});
    if (stmt.step()) amount = stmt.f64(0);
  }
  if (!amount) {
    // Outside any transaction: a wrong number must stay counted.
    ctx.db.exec("DELETE FROM recharge_failures WHERE at <= ?", {ctx.now() - kCardLockSeconds});
    ctx.db.exec("INSERT INTO recharge_failures (member_id, at) VALUES (?, ?)", {member, ctx.now()});
    throw ApiError(kNotFound, "充值卡不存在", "충전 카드를 찾을 수 없습니다");
  }
  Transaction tx(ctx.db);
  // The used mark is the guard: only one request can move it from empty.
  if (ctx.db.exec("UPDATE recharge_cards SET used_by = ?, used_at = ? WHERE sn = ? AND used_by IS NULL",
                  {member, ctx.now(), sn}) != 1) {
    throw ApiError(kRefused, "该充值卡已被使用", "이미 사용된 충전 카드입니다");
  }
  addBalance(ctx.db, member, "recharge", *amount, "充值卡充值", "충전 카드 충전", ctx.now());
  auto balance =
      ctx.db.scalarText("SELECT printf('%.2f', balance) FROM member_wallets WHERE member_id = ?", {member});
  tx.commit();
  return ApiReply::of({{"rc_amount", *amount}, {"available_predeposit", balance.value_or("0.00")}});
}

}  // namespace

void registerMemberFund(Router& router) {
  router["member_fund/predepositlog"] = balanceLog;
  router["member_fund/rechargecard_add"] = rechargeCard;
}

}  // namespace vorlane::dev
