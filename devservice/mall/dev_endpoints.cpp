// Dev-only mall endpoints: the simulator's scan-to-pay screen, paying a payment QR content as the
// mobile app would, and moving a paid order on to its later states. Loopback callers only; plain JSON.
#include "infra/dev_http.hpp"
#include "mall/orders.hpp"
#include "mall/wiring.hpp"
#include "web/pages.hpp"

namespace vorlane::dev {

namespace {

// Takes an id sent as a JSON integer or as text. A missing field, another type or a body that is
// not an object gives an empty result, which the handlers answer with 400.
std::optional<std::int64_t> idField(const json& body, const char* name) {
  if (!body.is_object() || !body.contains(name)) return std::nullopt;
  const auto& value = body[name];
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_string()) return parseWholeNumber(value.get<std::string>());
  return std::nullopt;
}

}  // namespace

// The handlers that use the database capture state by reference, so it must outlive the HTTP
// server. Each handler turns away callers from other machines before it does anything else.
void registerMallDevEndpoints(httplib::Server& http, ServiceState& state) {
  http.Get("/app/pay", [](const httplib::Request& req, httplib::Response& res) {
    if (!fromLoopback(req)) return devReply(res, 403, {{"ok", false}, {"error", "loopback only"}});
    res.set_content(std::string(kAppPayPage), "text/html; charset=utf-8");
  });

  // The member's payment codes the app could still pay, as its "awaiting payment" list shows them.
  http.Get("/dev/pay/pending", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!fromLoopback(req)) return devReply(res, 403, {{"ok", false}, {"error", "loopback only"}});
    auto member = parseWholeNumber(trim(req.get_param_value("member_id")));
    if (!member || *member <= 0)
      return devReply(res, 400, {{"ok", false}, {"error", "member_id must be a member id"}});
    // Locked after the input checks, so a bad request does not wait for the database, and held
    // while the list is read and the reply built.
    std::lock_guard lock(state.dbMutex);
    json list = json::array();
    for (const auto& p : pendingPayments(*state.db, *member, state.now())) {
      // The id leaves as text, and idField accepts text, so a client can send it back unchanged as
      // "request" to /dev/pay.
      list.push_back({{"request", std::to_string(p.requestId)},
                      {"pay_sn", p.paySn},
                      {"amount", p.amount},
                      {"expires_in", p.expiresIn}});
    }
    devReply(res, 200, {{"items", list}});
  });

  // Pays as the app: a scanned QR content ("qr") or a code picked from the pending list ("request").
  http.Post("/dev/pay", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!fromLoopback(req)) return devReply(res, 403, {{"ok", false}, {"error", "loopback only"}});
    if (refusedDevPost(req, res, state)) return;
    // With exceptions off, malformed JSON becomes a discarded value that is not an object. qr,
    // request and member then stay empty and the caller gets a 400.
    auto body = json::parse(req.body, nullptr, false);
    auto qr = body.is_object() && body.contains("qr") && body["qr"].is_string()
                  ? trim(body["qr"].get<std::string>())
                  : "";
    auto request = idField(body, "request");
    auto member = idField(body, "member_id");
    // One of the two must be present. If both are, both must pass these limits, and the QR content
    // is the one paid below.
    if ((qr.empty() && !request) || qr.size() > 500 || (request && *request <= 0))
      return devReply(res, 400,
                      {{"ok", false}, {"error", "qr must be a payment code, or request a pending one"}});
    if (!member || *member <= 0)
      return devReply(res, 400, {{"ok", false}, {"error", "member_id must be a member id"}});
    std::lock_guard lock(state.dbMutex);
    auto error = qr.empty() ? payByRequest(*state.db, *request, *member, state.now())
                            : payByQr(*state.db, qr, *member, state.now());
    if (error) {
      // The status depends on the exact error text: these two mean nothing was found and give 404,
      // other refusals give 409. Rewording them in the payment functions changes the status.
      return devReply(res, *error == "unknown payment code" || *error == "not a payment code" ? 404 : 409,
                      {{"ok", false}, {"error", *error}});
    }
    state.log("app: payment confirmed as member " + std::to_string(*member));
    devReply(res, 200, {{"ok", true}});
  });

  // Moves an order on by its id alone, with no member asked for. As in /dev/pay, the error text
  // picks the status: "unknown order" gives 404, other errors 409.
  http.Post("/dev/orders/advance", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!fromLoopback(req)) return devReply(res, 403, {{"ok", false}, {"error", "loopback only"}});
    if (refusedDevPost(req, res, state)) return;
    auto order = idField(json::parse(req.body, nullptr, false), "order_id");
    if (!order || *order <= 0)
      return devReply(res, 400, {{"ok", false}, {"error", "order_id must be an order id"}});
    std::lock_guard lock(state.dbMutex);
    if (auto error = advanceOrder(*state.db, *order)) {
      return devReply(res, *error == "unknown order" ? 404 : 409, {{"ok", false}, {"error", *error}});
    }
    // Read back under the same lock, so the reply carries the state this call left and not one
    // from a later request.
    auto now = state.db->scalar("SELECT state FROM orders WHERE id = ?", {*order}).value_or(0);
    devReply(res, 200, {{"ok", true}, {"order_state", now}});
  });
}

}  // namespace vorlane::dev
