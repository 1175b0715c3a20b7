/*
 * Guards and answers the dev endpoints. Handlers are wrapped at registration: loopbackOnly()
 * checks the caller's address, and jsonPost() adds the Origin and content type checks inside it,
 * so a handler runs only after its wrappers have let the request through. Each refusal writes its
 * own reply and ends there.
 */
#include "infra/dev_http.hpp"

#include <cctype>

#include "infra/api_request.hpp"

namespace vorlane::dev {

namespace {

bool isJson(const httplib::Request& req) {
  auto type = req.get_header_value("Content-Type");
  // Drops parameters: "application/json; charset=utf-8" is compared as "application/json". Without
  // a semicolon find() gives npos and the whole text stays.
  type = type.substr(0, type.find(';'));
  for (auto& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return trim(type) == "application/json";
}

// The simulator page posts from the service's own origin; tools send none.
bool ownOrigin(const httplib::Request& req, const ServiceState& state) {
  if (!req.has_header("Origin")) return true;
  auto origin = req.get_header_value("Origin");
  // The port is read per request because Service::bind() sets it after these handlers are
  // registered.
  auto port = ":" + std::to_string(state.port);
  return origin == "https://127.0.0.1" + port || origin == "https://localhost" + port;
}

}  // namespace

bool fromLoopback(const httplib::Request& req) {
  // The last form is how an IPv6 socket shows an IPv4 loopback caller.
  return req.remote_addr == "127.0.0.1" || req.remote_addr == "::1" || req.remote_addr == "::ffff:127.0.0.1";
}

void devReply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // `replace` substitutes invalid UTF-8, where the default would throw.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace),
                  "application/json; charset=utf-8");
}

void devRefuse(httplib::Response& res, int status, const std::string& error) {
  devReply(res, status, {{"ok", false}, {"error", error}});
}

DevHandler loopbackOnly(DevHandler handler) {
  return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    if (!fromLoopback(req)) return devRefuse(res, 403, "loopback only");
    handler(req, res);
  };
}

DevHandler jsonPost(const ServiceState& state, DevHandler handler) {
  // `state` is held by reference and must outlive the returned handler.
  return loopbackOnly(
      [&state, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        if (!refusedDevPost(req, res, state)) handler(req, res);
      });
}

bool refusedDevPost(const httplib::Request& req, httplib::Response& res, const ServiceState& state) {
  if (!ownOrigin(req, state)) {
    devRefuse(res, 403, "requests from other sites are refused");
    return true;
  }
  if (!isJson(req)) {
    devRefuse(res, 415, "body must be application/json");
    return true;
  }
  return false;
}

void registerServiceDevEndpoints(httplib::Server& http, ServiceState& state) {
  http.Get("/dev/health", loopbackOnly([](const httplib::Request&, httplib::Response& res) {
             devReply(res, 200, {{"ok", true}});
           }));

  http.Post("/dev/reset", jsonPost(state, [&state](const httplib::Request&, httplib::Response& res) {
              // API calls run under the same mutex, so none sees the tables between drop and
              // reseed.
              std::lock_guard lock(state.dbMutex);
              state.reseed();
              state.log("dev: database reseeded");
              devReply(res, 200, {{"ok", true}});
            }));
}

}  // namespace vorlane::dev
