#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/db.hpp"
#include "infra/envelope.hpp"

namespace vorlane::dev {

// Order states: awaiting payment, paid (awaiting shipment), shipped, delivered (awaiting review), completed.
enum OrderState : int {
  kAwaitingPayment = 10,
  kAwaitingShipment = 20,
  kShipped = 30,
  kAwaitingReview = 40,
  kCompleted = 50
};

constexpr std::int64_t kPayTokenSeconds = 600;

// One line to buy: a cart line of the member (fromCart) or a product bought at once.
struct PurchaseLine {
  std::int64_t cartId = 0;
  std::int64_t productId = 0;
  std::int64_t quantity = 1;
};

// Reads "id|qty,…", checks ownership (cart lines) and stock; throws ApiError.
std::vector<PurchaseLine> readPurchaseList(Db& db, std::int64_t member, const std::string& text,
                                           bool fromCart);

// buy_step1's reply: the service's prices, freight per store, the best voucher per store and red packet,
// and a hash that places one order (kept a day).
json previewCheckout(Db& db, std::int64_t member, std::int64_t addressId, const std::string& listText,
                     bool fromCart, std::int64_t now);

struct PlacedOrders {
  std::int64_t firstOrderId = 0;
  std::string firstOrderSn;
  std::string paySn;
  double payAmount = 0;
};

// buy_step2: checks the preview's hash (the member's, for these terms, not yet used) and uses it up,
// reserves stock, one order per store under one pay serial,
// vouchers and red packet applied only when the member holds them; removes ordered cart lines.
PlacedOrders placeOrders(Db& db, std::int64_t member, std::int64_t addressId, const std::string& listText,
                         bool fromCart, const std::string& vatHash, const std::string& vouchers,
                         const std::string& rpt, std::int64_t now);

// A one-time payment QR content for the member's unpaid pay serial.
std::string createPayment(Db& db, std::int64_t member, const std::string& paySn, std::int64_t now);
// The app pays the orders of a payment QR content as the member; an error text on refusal.
std::optional<std::string> payByQr(Db& db, const std::string& qr, std::int64_t member, std::int64_t now);
// The app pays a payment code it lists for the member (by the code's id), under the same rules.
std::optional<std::string> payByRequest(Db& db, std::int64_t requestId, std::int64_t member,
                                        std::int64_t now);

// A payment code the app may still use: unused, unexpired, its orders awaiting payment.
struct PendingPayment {
  std::int64_t requestId = 0;
  std::string paySn;
  double amount = 0;
  std::int64_t expiresIn = 0;
};
// The member's pending payment codes, newest first.
std::vector<PendingPayment> pendingPayments(Db& db, std::int64_t member, std::int64_t now);
// True when none of the member's orders under the pay serial still awaits payment.
bool payDone(Db& db, std::int64_t member, const std::string& paySn);

// The member's order groups, newest first, optionally one state ("1" … "5").
json orderGroups(Db& db, std::int64_t member, const std::string& stateType, std::int64_t page,
                 std::int64_t limit, bool korean, const std::string& origin, int& pageTotal);
// Moves a paid order one state on; an error text on refusal.
std::optional<std::string> advanceOrder(Db& db, std::int64_t orderId);

}  // namespace vorlane::dev
