#pragma once

#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "../core/result.hpp"

namespace vorlane::services::win {

// A build for the dev service trusts that service's own authority and nothing else: WinHTTP is
// told to accept an authority it does not know, and the chain the server showed is checked here
// against that one authority (chain clean, its root that authority, the name the host's).
class ServiceTrust {
 public:
  // nullopt for an empty text: the system's trust, unchanged.
  [[nodiscard]] static std::optional<ServiceTrust> fromPem(std::string_view pem);

  // Before the request is sent.
  void prepare(HINTERNET request) const;
  // Once the connection is made: fails unless the server's chain ends at the authority.
  [[nodiscard]] Result<Unit> check(HINTERNET request, const std::wstring& host) const;

  struct State;

 private:
  explicit ServiceTrust(std::shared_ptr<const State> state) : state_(std::move(state)) {}
  std::shared_ptr<const State> state_;
};

inline constexpr std::string_view kUntrustedService =
    "the service's certificate is not signed by the dev service's authority";

}  // namespace vorlane::services::win
