#pragma once

// Dev endpoints outside /v1: loopback callers only and plain JSON, not the service envelope.
// Posts change data, so they take JSON only and no other site's Origin: a page of another site
// can neither send that type without asking first nor hide where it comes from.
#include <httplib.h>

#include <functional>
#include <string>

#include "infra/envelope.hpp"
#include "infra/state.hpp"

namespace vorlane::dev {

bool fromLoopback(const httplib::Request& req);
void devReply(httplib::Response& res, int status, const json& body);
// {"ok":false,"error":…} with the status.
void devRefuse(httplib::Response& res, int status, const std::string& error);

using DevHandler = std::function<void(const httplib::Request&, httplib::Response&)>;
DevHandler loopbackOnly(DevHandler handler);
// Loopback only, and refusedDevPost's checks before the handler runs.
DevHandler jsonPost(const ServiceState& state, DevHandler handler);

// A dev post from another site's page or not as JSON is refused (answered here): true when it was.
bool refusedDevPost(const httplib::Request& req, httplib::Response& res, const ServiceState& state);

// GET /dev/health and POST /dev/reset, which reseeds every area.
void registerServiceDevEndpoints(httplib::Server& http, ServiceState& state);

// Plain HTTP behaviour for the clients' own tests (echo, cookie, 204, large body, slow reply,
// redirect): loopback only.
void registerDevHttpProbes(httplib::Server& http);

}  // namespace vorlane::dev
