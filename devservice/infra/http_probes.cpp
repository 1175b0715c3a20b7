// Loopback-only probes of plain HTTP behaviour, for the clients' own forwarding tests.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "infra/dev_http.hpp"

namespace vorlane::dev {

// Each probe is registered behind loopbackOnly() and depends on the request alone, without
// touching the database. The echo takes loopbackOnly() rather than jsonPost(), since it has to
// accept and report other content types too.
void registerDevHttpProbes(httplib::Server& http) {
  auto echo = loopbackOnly([](const httplib::Request& req, httplib::Response& res) {
    // A missing header is reported as null, distinct from one sent empty.
    auto header = [&req](const char* name) -> json {
      return req.has_header(name) ? json(req.get_header_value(name)) : json(nullptr);
    };
    devReply(res, 200,
             {{"method", req.method},
              {"body", req.body},
              {"cookie", header("Cookie")},
              {"userAgent", header("User-Agent")},
              {"contentType", header("Content-Type")}});
  });
  http.Get("/dev/http/echo", echo);
  http.Post("/dev/http/echo", echo);
  http.Get("/dev/http/cookie", loopbackOnly([](const httplib::Request& req, httplib::Response& res) {
             res.set_header("Set-Cookie", req.get_param_value("name") + "=" + req.get_param_value("value") +
                                              "; Path=/; Secure; HttpOnly; SameSite=Lax");
             devReply(res, 200, {{"ok", true}});
           }));
  // A 204 carries no body, so devReply(), which sets one, is not used.
  http.Get("/dev/http/empty",
           loopbackOnly([](const httplib::Request&, httplib::Response& res) { res.status = 204; }));
  http.Get("/dev/http/bytes", loopbackOnly([](const httplib::Request& req, httplib::Response& res) {
             // The leading "0" makes a missing size parse as 0 and leaves "12" as 12, since stoul
             // reads decimal here. The cap is 16 MiB, 16777216 bytes.
             const auto size =
                 std::min<std::size_t>(std::stoul("0" + req.get_param_value("size")), 16u << 20);
             std::string bytes(size, '\0');
             std::uint32_t state = 2166136261u;
             for (std::size_t i = 0; i < size; ++i) {
               // Unsigned wraparound is intended: the sequence is the same on each call, so a
               // client can recompute it and spot lost or reordered bytes. At i = 0 the state
               // becomes 0x050c5d1f, and its top byte, 5, is the first one sent.
               state = state * 16777619u ^ static_cast<std::uint32_t>(i);
               bytes[i] = static_cast<char>(state >> 24);
             }
             res.set_content(std::move(bytes), "application/octet-stream");
           }));
  http.Get("/dev/http/slow", loopbackOnly([](const httplib::Request& req, httplib::Response& res) {
             // Capped at 10 s, because the sleep occupies the thread serving the request. A
             // missing value means no delay.
             const auto ms = std::min<long>(std::stol("0" + req.get_param_value("ms")), 10000);
             std::this_thread::sleep_for(std::chrono::milliseconds(ms));
             devReply(res, 200, {{"ok", true}});
           }));
  http.Get("/dev/http/redirect", loopbackOnly([](const httplib::Request& req, httplib::Response& res) {
             res.set_redirect(req.get_param_value("to"), 302);
           }));
}

}  // namespace vorlane::dev
