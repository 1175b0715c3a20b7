#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "../core/result.hpp"

namespace vorlane::services {

// One entry of the operating system's credential store, named by service and
// account. Linux: a Secret Service item with attributes `service` and `account`
// (secret.vault.cpp). Windows: a generic credential whose target is
// "<account>.<service>", user name the account, secret the UTF-16LE text
// (at most 2560 bytes), ERROR_NOT_FOUND (1168) meaning "no entry".
class CredentialEntry {
 public:
  virtual ~CredentialEntry() = default;

  // Replaces any earlier secret.
  virtual Result<Unit> save(std::string_view secret) = 0;
  // nullopt when there is no entry.
  virtual Result<std::optional<std::string>> load() = 0;
  // Succeeds also when there is no entry.
  virtual Result<Unit> clear() = 0;
};

[[nodiscard]] Result<std::unique_ptr<CredentialEntry>> openCredentialEntry(std::string_view service,
                                                                           std::string_view account);

}  // namespace vorlane::services
