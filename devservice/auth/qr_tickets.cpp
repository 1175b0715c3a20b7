/*
 * Keeps QR sign-in tickets in one table and moves them through their states. The desktop creates a
 * ticket and polls it with a secret, while the app side approves it by ticket id alone. Expiry has
 * no timer: creating, finding, listing and approving each first mark overdue rows expired, so the
 * status read next is current for the given time. Times are in seconds and come from the caller.
 */
#include "auth/qr_tickets.hpp"

#include "infra/envelope.hpp"
#include "infra/secrets.hpp"

namespace vorlane::dev {

namespace {

// ticketFromQr finds the id by the text "ticket=", so a new prefix has to keep that parameter.
constexpr const char* kQrPrefix = "vorlane://desktop-login?ticket=";
constexpr int kMaxLiveTickets = 500;

bool live(const std::string& status) { return status == "pending" || status == "authenticated"; }

// Marks overdue live tickets expired so every reader sees the same state.
void expireOverdue(Db& db, std::int64_t now) {
  db.exec(
      "UPDATE qr_tickets SET status = 'expired' WHERE status IN ('pending', 'authenticated') "
      "AND expires_at <= ?",
      {now});
}

// Reads columns by position, so both queries that feed it must select ticket, qr_content, client,
// status, member_id and expires_at in this order. findTicket adds its secret hash after them, as
// column 6.
TicketView readView(Statement& stmt, std::int64_t now) {
  TicketView view;
  view.ticket = stmt.text(0);
  view.qrContent = stmt.text(1);
  view.client = stmt.text(2);
  view.status = stmt.text(3);
  if (!stmt.isNull(4)) view.memberId = stmt.i64(4);
  auto left = stmt.i64(5) - now;
  view.expiresIn = live(view.status) && left > 0 ? static_cast<int>(left) : 0;
  return view;
}

}  // namespace

NewTicket createTicket(Db& db, const std::string& client, int ttlSeconds, std::int64_t now) {
  // Rows stay for a day (86400 s) past their expiry, so a late poll still reads the final status
  // instead of finding nothing.
  db.exec("DELETE FROM qr_tickets WHERE expires_at < ?", {now - 86400});
  expireOverdue(db, now);
  // Counted after expireOverdue, so overdue tickets don't use up the limit. Approved tickets
  // aren't counted either.
  auto liveCount = db.scalar("SELECT COUNT(*) FROM qr_tickets WHERE status = 'pending'").value_or(0);
  if (liveCount >= kMaxLiveTickets) {
    throw ApiError(kTooMany, "请求过于频繁，请稍后再试", "요청이 너무 많습니다. 잠시 후 다시 시도해 주세요");
  }
  NewTicket out;
  out.ticket = randomHex(16);
  // Only its hash is stored; the creator gets the plain secret in this reply and needs it for each
  // later poll.
  out.pollSecret = randomHex(32);
  out.qrContent = kQrPrefix + out.ticket;
  out.expiresIn = ttlSeconds;
  db.exec(
      "INSERT INTO qr_tickets (ticket, secret_hash, qr_content, client, status, created_at, expires_at) "
      "VALUES (?, ?, ?, ?, 'pending', ?, ?)",
      {out.ticket, sha256Hex(out.pollSecret), out.qrContent, client, now, now + ttlSeconds});
  return out;
}

std::optional<TicketView> findTicket(Db& db, const std::string& ticket, const std::string& pollSecret,
                                     std::int64_t now) {
  expireOverdue(db, now);
  auto stmt = db.prepare(
      "SELECT ticket, qr_content, client, status, member_id, expires_at, secret_hash FROM qr_tickets "
      "WHERE ticket = ?");
  stmt.bindAll({ticket});
  // A wrong secret gives the same empty result as an unknown ticket, so the caller can't tell
  // which ids exist.
  if (!stmt.step() || !equalSecrets(stmt.text(6), sha256Hex(pollSecret))) return std::nullopt;
  return readView(stmt, now);
}

// Doesn't look at the current status, so the caller has to check that the move is allowed.
void setTicketStatus(Db& db, const std::string& ticket, const std::string& status) {
  db.exec("UPDATE qr_tickets SET status = ? WHERE ticket = ?", {status, ticket});
}

std::vector<TicketView> pendingTickets(Db& db, std::int64_t now) {
  expireOverdue(db, now);
  // created_at counts whole seconds, so rowid puts tickets made in the same second newest first.
  auto stmt = db.prepare(
      "SELECT ticket, qr_content, client, status, member_id, expires_at FROM qr_tickets "
      "WHERE status = 'pending' ORDER BY created_at DESC, rowid DESC LIMIT 100");
  std::vector<TicketView> out;
  while (stmt.step()) out.push_back(readView(stmt, now));
  return out;
}

std::string ticketFromQr(const std::string& qrOrTicket) {
  auto at = qrOrTicket.find("ticket=");
  if (at == std::string::npos) return qrOrTicket;
  auto value = qrOrTicket.substr(at + 7);
  auto end = value.find('&');
  return end == std::string::npos ? value : value.substr(0, end);
}

// The ticket is checked before the member, so a used ticket with an unknown member reports the
// ticket's status. Callers compare the returned texts.
std::optional<std::string> approveTicket(Db& db, const std::string& qrOrTicket, std::int64_t memberId,
                                         std::int64_t now) {
  expireOverdue(db, now);
  auto ticket = ticketFromQr(qrOrTicket);
  auto status = db.scalarText("SELECT status FROM qr_tickets WHERE ticket = ?", {ticket});
  if (!status) return "unknown ticket";
  if (*status != "pending") return "ticket is " + *status;
  if (!db.scalar("SELECT id FROM members WHERE id = ?", {memberId})) return "unknown member";
  db.exec(
      "UPDATE qr_tickets SET status = 'authenticated', member_id = ? WHERE ticket = ? AND status = 'pending'",
      {memberId, ticket});
  return std::nullopt;
}

}  // namespace vorlane::dev
