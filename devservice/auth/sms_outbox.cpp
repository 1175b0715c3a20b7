/*
 * Issues, checks and reports the six-digit codes kept in sms_codes. Sending retires the phone's
 * open codes before storing a new one, so at most one unused row per phone is left for
 * verification to find. A code is spent through its used flag, and rows stay for a day so that the
 * rate limits can count them.
 */
#include "auth/sms_outbox.hpp"

#include "infra/envelope.hpp"
#include "infra/secrets.hpp"

namespace vorlane::dev {

std::string sendSmsCode(Db& db, const std::string& phone, const SmsRules& rules, std::int64_t now) {
  auto last = db.scalar("SELECT MAX(created_at) FROM sms_codes WHERE phone = ?", {phone});
  // With a 60 second interval and a last code 45 seconds ago, the caller is told to wait 15
  // seconds. An interval of 0 turns the check off.
  if (last && rules.intervalSeconds > 0 && now - *last < rules.intervalSeconds) {
    auto wait = std::to_string(rules.intervalSeconds - (now - *last));
    throw ApiError(kTooMany, "发送过于频繁，请 " + wait + " 秒后再试", wait + "초 후에 다시 시도해 주세요");
  }
  auto lastHour =
      db.scalar("SELECT COUNT(*) FROM sms_codes WHERE phone = ? AND created_at > ?", {phone, now - 3600})
          .value_or(0);
  if (lastHour >= rules.hourlyLimit) {
    throw ApiError(kTooMany, "今日发送次数过多，请稍后再试",
                   "발송 횟수가 너무 많습니다. 잠시 후 다시 시도해 주세요");
  }
  auto code = randomDigits(6);
  // Only the newest code counts.
  db.exec("UPDATE sms_codes SET used = 1 WHERE phone = ? AND used = 0", {phone});
  // Insert after the UPDATE above, or the new code would be marked used as well.
  db.exec("INSERT INTO sms_codes (phone, code, created_at, expires_at) VALUES (?, ?, ?, ?)",
          {phone, code, now, now + rules.ttlSeconds});
  // Keep this cutoff longer than the 3600 second window counted above.
  db.exec("DELETE FROM sms_codes WHERE created_at < ?", {now - 86400});
  return code;
}

void verifySmsCode(Db& db, const std::string& phone, const std::string& code, const SmsRules& rules,
                   std::int64_t now) {
  auto stmt = db.prepare(
      "SELECT id, code, expires_at, attempts FROM sms_codes WHERE phone = ? AND used = 0 "
      "ORDER BY id DESC LIMIT 1");
  stmt.bindAll({phone});
  if (!stmt.step()) {
    throw ApiError(kBadRequest, "请先获取短信验证码", "먼저 인증번호를 받아 주세요");
  }
  auto id = stmt.i64(0);
  // A code sent at 1000 with a ttl of 300 still works at 1299 and is refused at 1300.
  if (stmt.i64(2) <= now) {
    throw ApiError(kBadRequest, "验证码已过期，请重新获取", "인증번호가 만료되었습니다. 다시 받아 주세요");
  }
  // Checked before the comparison, so once the limit is reached even the right code fails.
  if (stmt.i64(3) >= rules.maxAttempts) {
    throw ApiError(kBadRequest, "验证码错误次数过多，请重新获取",
                   "인증번호 오류가 너무 많습니다. 다시 받아 주세요");
  }
  if (!equalSecrets(stmt.text(1), code)) {
    db.exec("UPDATE sms_codes SET attempts = attempts + 1 WHERE id = ?", {id});
    throw ApiError(kBadRequest, "验证码错误", "인증번호가 올바르지 않습니다");
  }
  db.exec("UPDATE sms_codes SET used = 1 WHERE id = ?", {id});
}

std::optional<LatestCode> latestSmsCode(Db& db, const std::string& phone, std::int64_t now) {
  auto stmt = db.prepare("SELECT code, expires_at FROM sms_codes WHERE phone = ? ORDER BY id DESC LIMIT 1");
  stmt.bindAll({phone});
  if (!stmt.step()) return std::nullopt;
  // Used codes are reported too; an expired one shows 0 seconds left.
  auto left = stmt.i64(1) - now;
  return LatestCode{stmt.text(0), left > 0 ? static_cast<int>(left) : 0};
}

}  // namespace vorlane::dev
