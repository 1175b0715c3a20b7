#pragma once

#include <chrono>
#include <functional>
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
//
// Calls never block: `done` runs exactly once, later, on the thread that runs
// the default main context (the UI thread). A store that does not answer
// within the entry's time limit gives an error; its late answer is dropped.
class CredentialEntry {
 public:
  template <class T>
  using Done = std::function<void(Result<T>)>;

  virtual ~CredentialEntry() = default;

  // Replaces any earlier secret.
  virtual void save(std::string secret, Done<Unit> done) = 0;
  // nullopt when there is no entry.
  virtual void load(Done<std::optional<std::string>> done) = 0;
  // Succeeds also when there is no entry.
  virtual void clear(Done<Unit> done) = 0;
};

// How long the store may take to answer one call.
inline constexpr std::chrono::milliseconds kCredentialStoreTimeLimit{5000};

[[nodiscard]] Result<std::unique_ptr<CredentialEntry>> openCredentialEntry(
    std::string_view service, std::string_view account,
    std::chrono::milliseconds timeLimit = kCredentialStoreTimeLimit);

}  // namespace vorlane::services
