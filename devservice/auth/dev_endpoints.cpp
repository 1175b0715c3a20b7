// Dev-only endpoints of sign-in: SMS outbox, QR approval as the mobile app, demo members and the
// simulator page. Loopback callers only; plain JSON.
#include "auth/members.hpp"
#include "auth/qr_tickets.hpp"
#include "auth/sms_outbox.hpp"
#include "auth/wiring.hpp"
#include "infra/dev_http.hpp"
#include "infra/json_input.hpp"
#include "web/pages.hpp"

namespace vorlane::dev {

namespace {

// Takes the id as JSON text or as a JSON integer, so "3" and 3 both come out as the text 3. Null,
// fractions such as 3.0, arrays and objects give empty text.
std::string memberIdText(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  return "";
}

}  // namespace

// The handlers keep a reference to state, so it has to outlive the server they are registered on.
// Those that use the database hold dbMutex from before the first query until the reply is built.
void registerDevEndpoints(httplib::Server& http, ServiceState& state) {
  http.Get(
      "/dev/sms/latest", loopbackOnly([&state](const httplib::Request& req, httplib::Response& res) {
        // Checked before the lock is taken, so a malformed number is refused without waiting for
        // the database.
        auto phone = normalisePhone(req.get_param_value("phone"));
        if (phone.empty()) return devRefuse(res, 400, "phone is not a valid mainland mobile number");
        std::lock_guard lock(state.dbMutex);
        auto latest = latestSmsCode(*state.db, phone, state.now());
        if (!latest) return devRefuse(res, 404, "no code was sent to " + phone);
        devReply(res, 200, {{"phone", phone}, {"code", latest->code}, {"expires_in", latest->expiresIn}});
      }));

  http.Get("/dev/qr/pending", loopbackOnly([&state](const httplib::Request&, httplib::Response& res) {
             // Needed even though this is a GET: pendingTickets first marks overdue tickets
             // expired, so listing them also writes.
             std::lock_guard lock(state.dbMutex);
             json list = json::array();
             for (const auto& t : pendingTickets(*state.db, state.now())) {
               list.push_back({{"ticket", t.ticket},
                               {"qr_content", t.qrContent},
                               {"client", t.client},
                               {"expires_in", t.expiresIn}});
             }
             devReply(res, 200, list);
           }));

  http.Post("/dev/qr/approve", jsonPost(state, [&state](const httplib::Request& req, httplib::Response& res) {
              auto body = parseJsonInput(req.body);
              if (body.is_discarded() || !body.is_object())
                return devRefuse(res, 400, "body must be a JSON object");
              // A missing key reads as null here, fails the string test and leaves qr empty, so
              // absent, non-text and blank values all end in the same 400 below. body["qr"] is
              // reached only once the key is known to hold text.
              auto qr = body.value("qr", json()).is_string() ? trim(body["qr"].get<std::string>()) : "";
              auto member = parseWholeNumber(memberIdText(body.value("member_id", json())));
              if (qr.empty() || qr.size() > 500)
                return devRefuse(res, 400, "qr must be a QR content or ticket id");
              if (!member || *member <= 0) return devRefuse(res, 400, "member_id must be a member id");
              std::lock_guard lock(state.dbMutex);
              if (auto error = approveTicket(*state.db, qr, *member, state.now())) {
                // The status code hangs on the exact wording returned by approveTicket. The two
                // unknown cases give 404 and a text such as "ticket is expired" gives 409, so
                // rewording either text there has to be matched here.
                return devRefuse(res, *error == "unknown ticket" || *error == "unknown member" ? 404 : 409,
                                 *error);
              }
              state.log("app: ticket approved as member " + std::to_string(*member));
              devReply(res, 200, {{"ok", true}});
            }));

  http.Get("/dev/members", loopbackOnly([&state](const httplib::Request&, httplib::Response& res) {
             std::lock_guard lock(state.dbMutex);
             // Picks the first name that isn't empty. A member registered by phone has no truename
             // and has the number as nickname, so the number is shown.
             auto stmt = state.db->prepare(
                 "SELECT id, CASE WHEN truename <> '' THEN truename WHEN nickname <> '' THEN nickname "
                 "ELSE username END, phone FROM members ORDER BY id");
             json list = json::array();
             while (stmt.step()) {
               list.push_back(
                   {{"id", std::to_string(stmt.i64(0))}, {"name", stmt.text(1)}, {"phone", stmt.text(2)}});
             }
             devReply(res, 200, list);
           }));

  // The page is fixed text, so this handler captures no state and takes no lock.
  auto page = loopbackOnly([](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(kAppPage), "text/html; charset=utf-8");
  });
  http.Get("/app/", page);
  http.Get("/app", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/app/"); });
}

}  // namespace vorlane::dev
