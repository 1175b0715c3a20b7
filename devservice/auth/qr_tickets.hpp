#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/db.hpp"

namespace vorlane::dev {

// QR sign-in tickets: pending → authenticated (approved in the app) → consumed
// (the desktop's poll took the session), or pending → expired / cancelled.
struct NewTicket {
  std::string ticket;
  std::string pollSecret;
  std::string qrContent;
  int expiresIn = 0;
};

struct TicketView {
  std::string ticket;
  std::string qrContent;
  std::string client;
  std::string status;
  std::optional<std::int64_t> memberId;
  int expiresIn = 0;  // seconds left while pending or authenticated, else 0
};

NewTicket createTicket(Db& db, const std::string& client, int ttlSeconds, std::int64_t now);
// The ticket when the secret matches, with expiry applied.
std::optional<TicketView> findTicket(Db& db, const std::string& ticket, const std::string& pollSecret,
                                     std::int64_t now);
void setTicketStatus(Db& db, const std::string& ticket, const std::string& status);
std::vector<TicketView> pendingTickets(Db& db, std::int64_t now);
// Approves a pending ticket named by its id or its QR content; an error text on refusal.
std::optional<std::string> approveTicket(Db& db, const std::string& qrOrTicket, std::int64_t memberId,
                                         std::int64_t now);
// The ticket id inside a QR content, or the text itself when it is a bare id.
std::string ticketFromQr(const std::string& qrOrTicket);

}  // namespace vorlane::dev
