// Dev-only endpoints: SMS outbox, QR approval as the mobile app, reseeding,
// demo members and the simulator page. Loopback callers only; plain JSON. Posts
// change data, so they take JSON only and no other site's Origin: a page of another
// site can neither send that type without asking first nor hide where it comes from.
#include <algorithm>
#include <chrono>
#include <thread>

#include "json_input.hpp"
#include "members.hpp"
#include "qr_tickets.hpp"
#include "sms_outbox.hpp"
#include "web_pages.hpp"

namespace vorlane::dev {

namespace {

bool fromLoopback(const httplib::Request& req) {
  return req.remote_addr == "127.0.0.1" || req.remote_addr == "::1" || req.remote_addr == "::ffff:127.0.0.1";
}

void reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace),
                  "application/json; charset=utf-8");
}

void refuse(httplib::Response& res, int status, const std::string& error) {
  reply(res, status, {{"ok", false}, {"error", error}});
}

using DevHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

// Wraps a handler so that the address is checked first; a refused caller gets a 403 before the
// handler takes a lock or touches the database.
DevHandler loopbackOnly(DevHandler handler) {
  return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    if (!fromLoopback(req)) return refuse(res, 403, "loopback only");
    handler(req, res);
  };
}

bool isJson(const httplib::Request& req) {
  auto type = req.get_header_value("Content-Type");
  // Cuts off parameters before comparing: "Application/JSON; charset=utf-8" becomes
  // "application/json". Without a semicolon find gives npos and the whole value is kept.
  type = type.substr(0, type.find(';'));
  for (auto& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return trim(type) == "application/json";
}

// The simulator page posts from the service's own origin; tools send none.
bool ownOrigin(const httplib::Request& req, const ServiceState& state) {
  if (!req.has_header("Origin")) return true;
  auto origin = req.get_header_value("Origin");
  auto port = ":" + std::to_string(state.port);
  return origin == "https://127.0.0.1" + port || origin == "https://localhost" + port;
}

// Checks run from the outside in: loopback address, Origin, content type, then the handler. state
// is captured by reference, so it must outlive the server that holds the handler.
DevHandler jsonPost(const ServiceState& state, DevHandler handler) {
  return loopbackOnly(
      [&state, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        if (!refusedDevPost(req, res, state)) handler(req, res);
      });
}

// Lets callers send the id as 7 or "7". Fractions, null and other types become empty text, which
// parseWholeNumber rejects, so they end in the same 400 as a bad number.
std::string memberIdText(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  return "";
}

}  // namespace

// True means the refusal is already written to res and the caller must stop. Origin is checked
// first, so a request that fails both tests gets 403, not 415.
bool refusedDevPost(const httplib::Request& req, httplib::Response& res, const ServiceState& state) {
  if (!ownOrigin(req, state)) {
    refuse(res, 403, "requests from other sites are refused");
    return true;
  }
  if (!isJson(req)) {
    refuse(res, 415, "body must be application/json");
    return true;
  }
  return false;
}

void registerDevEndpoints(httplib::Server& http, ServiceState& state) {
  http.Get("/dev/health", loopbackOnly([](const httplib::Request&, httplib::Response& res) {
             reply(res, 200, {{"ok", true}});
           }));

  http.Get("/dev/sms/latest", loopbackOnly([&state](const httplib::Request& req, httplib::Response& res) {
             auto phone = normalisePhone(req.get_param_value("phone"));
             // normalisePhone signals a bad number with empty text; this is answered before the
             // database lock is taken.
             if (phone.empty()) return refuse(res, 400, "phone is not a valid mainland mobile number");
             std::lock_guard lock(state.dbMutex);
             auto latest = latestSmsCode(*state.db, phone, state.now());
             if (!latest) return refuse(res, 404, "no code was sent to " + phone);
             reply(res, 200, {{"phone", phone}, {"code", latest->code}, {"expires_in", latest->expiresIn}});
           }));

  http.Get("/dev/qr/pending", loopbackOnly([&state](const httplib::Request&, httplib::Response& res) {
             std::lock_guard lock(state.dbMutex);
             // Starts as an array, so that having no pending tickets yields [] and not null.
             json list = json::array();
             for (const auto& t : pendingTickets(*state.db, state.now())) {
               list.push_back({{"ticket", t.ticket},
                               {"qr_content", t.qrContent},
                               {"client", t.client},
                               {"expires_in", t.expiresIn}});
             }
             reply(res, 200, list);
           }));

  http.Post("/dev/qr/approve", jsonPost(state, [&state](const httplib::Request& req, httplib::Response& res) {
              auto body = parseJsonInput(req.body);
              // The object check has to come before body.value below, which throws on any other
              // JSON type.
              if (body.is_discarded() || !body.is_object())
                return refuse(res, 400, "body must be a JSON object");
              // A missing qr and one that is not a string both become empty text and fail the
              // length check below.
              auto qr = body.value("qr", json()).is_string() ? trim(body["qr"].get<std::string>()) : "";
              auto member = parseWholeNumber(memberIdText(body.value("member_id", json())));
              if (qr.empty() || qr.size() > 500)
                return refuse(res, 400, "qr must be a QR content or ticket id");
              if (!member || *member <= 0) return refuse(res, 400, "member_id must be a member id");
              std::lock_guard lock(state.dbMutex);
              // approveTicket returns an error text on failure and nothing on success. The two
              // "unknown" texts are matched literally to give 404, and any other becomes 409, so
              // rewording them there changes the status here.
              if (auto error = approveTicket(*state.db, qr, *member, state.now())) {
                return refuse(res, *error == "unknown ticket" || *error == "unknown member" ? 404 : 409,
                              *error);
              }
              state.log("app: ticket approved as member " + std::to_string(*member));
              reply(res, 200, {{"ok", true}});
            }));

  http.Post("/dev/reset", jsonPost(state, [&state](const httplib::Request&, httplib::Response& res) {
              // Held through the whole reseed, so handlers that take dbMutex see the data from
              // before or after it, not half-filled tables. The request body is not read, but its
              // content type must still be JSON.
              std::lock_guard lock(state.dbMutex);
              state.reseed();
              state.log("dev: database reseeded");
              reply(res, 200, {{"ok", true}});
            }));

  http.Get("/dev/members", loopbackOnly([&state](const httplib::Request&, httplib::Response& res) {
             std::lock_guard lock(state.dbMutex);
             // Picks the first name that is not empty: truename, nickname, then username. A NULL
             // fails the comparison and is passed over like an empty string.
             auto stmt = state.db->prepare(
                 "SELECT id, CASE WHEN truename <> '' THEN truename WHEN nickname <> '' THEN nickname "
                 "ELSE username END, phone FROM members ORDER BY id");
             json list = json::array();
             while (stmt.step()) {
               // The id goes out as text, a form that /dev/qr/approve accepts back as member_id.
               list.push_back(
                   {{"id", std::to_string(stmt.i64(0))}, {"name", stmt.text(1)}, {"phone", stmt.text(2)}});
             }
             reply(res, 200, list);
           }));

  auto page = loopbackOnly([](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(kAppPage), "text/html; charset=utf-8");
  });
  http.Get("/app/", page);
  http.Get("/app", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/app/"); });
}

// Plain HTTP behaviour for the clients' own tests (the Windows host's forwarding): an echo,
// a cookie, an empty reply, a large body, a slow reply and a redirect.
void registerDevHttpProbes(httplib::Server& http) {
  auto echo = loopbackOnly([](const httplib::Request& req, httplib::Response& res) {
    // A header that was not sent shows as null and one sent empty as "", so a client test can tell
    // the two apart.
    auto header = [&req](const char* name) -> json {
      return req.has_header(name) ? json(req.get_header_value(name)) : json(nullptr);
    };
    reply(res, 200,
          {{"method", req.method},
           {"body", req.body},
           {"cookie", header("Cookie")},
           {"userAgent", header("User-Agent")},
           {"contentType", header("Content-Type")}});
  });
  http.Get("/dev/http/echo", echo);
  // Wrapped by loopbackOnly and not jsonPost, so form, text and other bodies can be echoed as
  // well.
  http.Post("/dev/http/echo", echo);
  http.Get("/dev/http/cookie", loopbackOnly([](const httplib::Request& req, httplib::Response& res) {
             res.set_header("Set-Cookie", req.get_param_value("name") + "=" + req.get_param_value("value") +
                                              "; Path=/; Secure; HttpOnly; SameSite=Lax");
             reply(res, 200, {{"ok", true}});
           }));
  http.Get("/dev/http/empty",
           loopbackOnly([](const httplib::Request&, httplib::Response& res) { res.status = 204; }));
  http.Get("/dev/http/bytes", loopbackOnly([](const httplib::Request& req, httplib::Response& res) {
             const auto size =
                 std::min<std::size_t>(std::stoul("0" + req.get_param_value("size")), 16u << 20);
             std::string bytes(size, '\0');
             std::uint32_t state = 2166136261u;
             for (std::size_t i = 0; i < size; ++i) {
               // Each byte depends only on its position, so a client can recompute the body and
               // find a lost or altered byte, and a shorter body is a prefix of a longer one. The
               // first byte is 5.
               state = state * 16777619u ^ static_cast<std::uint32_t>(i);
               bytes[i] = static_cast<char>(state >> 24);
             }
             res.set_content(std::move(bytes), "application/octet-stream");
           }));
  http.Get("/dev/http/slow", loopbackOnly([](const httplib::Request& req, httplib::Response& res) {
             const auto ms = std::min<long>(std::stol("0" + req.get_param_value("ms")), 10000);
             // Blocks the thread serving this request, for ten seconds at most, and holds no
             // database lock meanwhile.
             std::this_thread::sleep_for(std::chrono::milliseconds(ms));
             reply(res, 200, {{"ok", true}});
           }));
  http.Get("/dev/http/redirect", loopbackOnly([](const httplib::Request& req, httplib::Response& res) {
             res.set_redirect(req.get_param_value("to"), 302);
           }));
}

}  // namespace vorlane::dev
