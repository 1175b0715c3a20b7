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
  bool quiet = false;  // tests keep the log short
};

class Service {
 public:
  static std::unique_ptr<Service> create(const ServiceOptions& options, std::string& error);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Binds and returns the port actually listened on (0 on failure).
  int bind();
  // Blocks until stop().
  bool listen();
  void stop();
  int port() const;

 private:
  struct Impl;
  explicit Service(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorlane::dev
