/*
 * Builds the policy as one string in which the page's own origin is the default and the service
 * origin is added for connections.
 */
#include "csp.hpp"

namespace vorlane {
namespace {

// "https://host:port" -> "wss://host:port": the same host over secure WebSocket.
std::string secureSocketOrigin(std::string_view serviceOrigin) {
  constexpr std::string_view https = "https://";
  if (serviceOrigin.substr(0, https.size()) == https) {
    return "wss://" + std::string(serviceOrigin.substr(https.size()));
  }
  // Any other scheme, plain http included, gets no socket source.
  return {};
}

}  // namespace

std::string contentSecurityPolicy(std::string_view serviceOrigin) {
  std::string origin(serviceOrigin);
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  std::string connect = "connect-src 'self' " + origin;
  // An https service is listed twice, because its WebSocket address has a scheme of its own.
  if (const auto wss = secureSocketOrigin(origin); !wss.empty()) connect += " " + wss;
  return "default-src 'self'; " + connect +
         "; img-src 'self' https: data: blob:"
         "; media-src 'self' https: blob:"
         "; style-src 'self' 'unsafe-inline'"
         "; font-src 'self' data:";
}

}  // namespace vorlane
