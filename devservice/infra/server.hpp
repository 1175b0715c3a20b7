#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vorlane::dev {

struct ServiceOptions {
  std::uint16_t port = 43117;  // 0 picks a free port
  std::filesystem::path dataDir;
  std::filesystem::path tlsDir;
  bool reset = false;
  int qrTtlSeconds = 120;
  int smsTtlSeconds = 300;
  int smsIntervalSeconds = 60;
  bool logRequests = true;
  // Seconds since the epoch; tests pass their own clock.
  std::function<std::int64_t()> clock;
};

struct ServiceParts;

// The running service: TLS listener, routes and database.
class Service {
 public:
  // The service made of this program's areas; the composition root (areas.cpp) defines it.
  static std::unique_ptr<Service> create(ServiceOptions options, std::string& error);
  static std::unique_ptr<Service> create(ServiceOptions options, ServiceParts parts, std::string& error);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Binds 127.0.0.1 and returns the port actually listened on (0 on failure).
  // Connections are queued from here on, before listen() runs.
  int bind();
  // Serves until stop().
  bool listen();
  void stop();
  // True once listen() accepts connections.
  bool running() const;
  int port() const;

 private:
  struct Impl;
  explicit Service(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorlane::dev
