#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vorlane::testing {

using Json = nlohmann::json;

// Polls `ready` until it holds or `limit` passes; generous limits keep slow machines green.
bool pollUntil(const std::function<bool()>& ready, std::chrono::seconds limit);

// A WebKitWebDriver process on a free loopback port and one session that drives `binary`.
class WebDriverSession {
 public:
  static std::optional<WebDriverSession> start(const std::filesystem::path& binary, std::string& failure);
  WebDriverSession(WebDriverSession&& other) noexcept;
  WebDriverSession& operator=(WebDriverSession&&) = delete;
  WebDriverSession(const WebDriverSession&) = delete;
  ~WebDriverSession();

  // Session command: GET when body is null, else POST; returns the reply's "value".
  Json command(const std::string& method, const std::string& path, const Json& body = nullptr) const;
  // Runs `script` as an async script: it gets `done` as its last argument.
  Json executeAsync(const std::string& script) const;
  Json execute(const std::string& script) const;

 private:
  WebDriverSession(pid_t driver, int port) : driver_(driver), port_(port) {}
  Json request(const std::string& method, const std::string& path, const Json& body,
               long timeoutSeconds) const;

  pid_t driver_ = -1;
  int port_ = 0;
  std::string session_;
};

}  // namespace vorlane::testing
