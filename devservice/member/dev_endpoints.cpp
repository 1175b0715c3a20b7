// Dev-only: the recharge cards not yet used, in the log at start and on GET /dev/recharge-cards.
#include <cstdio>

#include "infra/dev_http.hpp"
#include "member/wiring.hpp"

namespace vorlane::dev {

namespace {

struct Card {
  std::string sn;
  double amount;
};

// Cards of equal amount are ordered by number, so the log and the endpoint list them in the same
// order.
std::vector<Card> unusedCards(Db& db) {
  auto stmt = db.prepare("SELECT sn, amount FROM recharge_cards WHERE used_by IS NULL ORDER BY amount, sn");
  std::vector<Card> out;
  while (stmt.step()) out.push_back({stmt.text(0), stmt.f64(1)});
  return out;
}

// Two decimals in both outputs: 50 becomes "50.00".
std::string amountText(double amount) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", amount);
  return buffer;
}

}  // namespace

// Takes no lock itself; the caller must already hold dbMutex.
void logRechargeCards(const ServiceState& state) {
  for (const auto& card : unusedCards(*state.db)) {
    state.log("recharge card " + card.sn + " for " + amountText(card.amount) + " yuan");
  }
}

void registerMemberToolsDevEndpoints(httplib::Server& http, ServiceState& state) {
  http.Get("/dev/recharge-cards", [&state](const httplib::Request& req, httplib::Response& res) {
    // Set before the loopback check, so the 403 answer is not cached either.
    res.set_header("Cache-Control", "no-store");
    if (!fromLoopback(req)) {
      res.status = 403;
      res.set_content(R"({"ok":false,"error":"loopback only"})", "application/json; charset=utf-8");
      return;
    }
    json list = json::array();
    {
      // The lock covers just the query and the copying of its rows; the list is turned into text
      // after the block has released it.
      std::lock_guard lock(state.dbMutex);
      for (const auto& card : unusedCards(*state.db)) {
        list.push_back({{"sn", card.sn}, {"amount", amountText(card.amount)}});
      }
    }
    res.set_content(list.dump(), "application/json; charset=utf-8");
  });
}

}  // namespace vorlane::dev
