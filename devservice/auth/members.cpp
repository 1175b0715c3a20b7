/*
 * Turns phone numbers into member rows, and member rows into sessions and the fields a client gets
 * on sign-in. Both sign-in ways meet here: a member id goes to createSession, and the token it
 * returns goes to signInReply. The database keeps only the SHA-256 of a token, so sessionMember
 * hashes what it is given and looks up the hash.
 */
#include "auth/members.hpp"

#include "infra/secrets.hpp"

namespace vorlane::dev {

// For example "+86 138-0000-0001" leaves 13 digits starting with 86, which are cut to 13800000001.
// The length test comes first, so the second digit is read only when it exists.
std::string normalisePhone(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits.size() == 13 && digits.rfind("86", 0) == 0) digits.erase(0, 2);
  if (digits.size() != 11 || digits[0] != '1' || digits[1] < '3' || digits[1] > '9') return "";
  return digits;
}

std::string createSession(Db& db, std::int64_t memberId, const std::string& client, std::int64_t now) {
  // This is the one moment the plain token exists on the server; it can't be read back from the
  // table later.
  auto token = randomHex(32);
  db.exec("INSERT INTO sessions (token_hash, member_id, client, created_at) VALUES (?, ?, ?, ?)",
          {sha256Hex(token), memberId, client, now});
  return token;
}

std::optional<std::int64_t> sessionMember(Db& db, const std::string& token) {
  // Empty and overlong tokens are turned away before any hashing or query.
  if (token.empty() || token.size() > 200) return std::nullopt;
  return db.scalar("SELECT member_id FROM sessions WHERE token_hash = ?", {sha256Hex(token)});
}

bool anyMember(Db& db) { return db.scalar("SELECT COUNT(*) FROM members").value_or(0) > 0; }

json signInReply(Db& db, const std::string& origin, std::int64_t memberId, const std::string& token) {
  auto stmt = db.prepare("SELECT username, truename, phone FROM members WHERE id = ?");
  stmt.bindAll({memberId});
  if (!stmt.step()) throw ApiError(kNotFound, "会员不存在", "회원을 찾을 수 없습니다");
  return {{"key", token},
          {"userid", std::to_string(memberId)},
          {"username", stmt.text(0)},
          {"truename", stmt.text(1)},
          {"usermobile", stmt.text(2)},
          {"useravatar", avatarUrl(origin, memberId)}};
}

std::int64_t memberForPhone(Db& db, const std::string& phone, std::int64_t now) {
  if (auto id = db.scalar("SELECT id FROM members WHERE phone = ?", {phone})) return *id;
  // New members start with their number as account name and no real name.
  db.exec(
      "INSERT INTO members (phone, username, truename, nickname, store_name, region_id, created_at) "
      "VALUES (?, ?, '', ?, '', 1674, ?)",
      {phone, phone, phone, now});
  // Must directly follow the insert, since another insert on this connection would change the id
  // it returns.
  return db.lastInsertId();
}

std::string avatarUrl(const std::string& origin, std::int64_t memberId) {
  return origin + "/img/avatars/" + std::to_string(memberId) + ".svg";
}

std::string itemImageUrl(const std::string& origin, std::int64_t categoryId, std::int64_t itemId, int index,
                         const std::string& size) {
  return origin + "/img/items/" + std::to_string(categoryId) + "/" + std::to_string(itemId) + "-" +
         std::to_string(index) + ".svg?size=" + size;
}

}  // namespace vorlane::dev
