#pragma once

#include <httplib.h>

#include <string_view>

#include "state.hpp"

namespace vorlane::dev {

// The mobile-app simulator page, embedded at build time from web/app.html.
extern const std::string_view kAppPage;
// Its chat screen, from web/chat.html: read and answer as another member.
extern const std::string_view kAppChatPage;

// Its scan-to-pay screen, from web/pay.html: pay a payment QR code as a member.
extern const std::string_view kAppPayPage;

// A dev post from another site's page or not as JSON is refused (answered here): true when it was.
bool refusedDevPost(const httplib::Request& req, httplib::Response& res, const ServiceState& state);

// Loopback-only dev endpoints (SMS outbox, QR approval, reset, members) and the simulator page.
void registerDevEndpoints(httplib::Server& http, ServiceState& state);
// Loopback-only HTTP probes for the clients' own tests (echo, cookie, 204, large body, slow, redirect).
void registerDevHttpProbes(httplib::Server& http);
void registerDevMessageEndpoints(httplib::Server& http, ServiceState& state);
// Pictures drawn by the service: item images and avatars.
void registerImages(httplib::Server& http, ServiceState& state);
void registerMallImages(httplib::Server& http, ServiceState& state);
void registerMallDevEndpoints(httplib::Server& http, ServiceState& state);
// The public share page of a market item.
void registerSharePage(httplib::Server& http, ServiceState& state);

// The terms of service and the privacy policy under /v1/document/.
void registerLegalDocuments(httplib::Server& http);

std::string escapeHtml(const std::string& text);

}  // namespace vorlane::dev
