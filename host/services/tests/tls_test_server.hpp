#pragma once

#include <httplib.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace vorlane::services::testing {

// An HTTPS server on 127.0.0.1 and a free port, signed by the test authority.
// Routes are added by `routes` before it starts; it stops when destroyed.
class TlsTestServer {
 public:
  explicit TlsTestServer(const std::function<void(httplib::Server&)>& routes);
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;
  ~TlsTestServer();

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

  // PEM text of the authority that signed the server, and of one that did not.
  static std::string authorityPem();
  static std::string unrelatedAuthorityPem();

 private:
  httplib::SSLServer server_;
  int port_ = 0;
  std::atomic<bool> exited_{false};
  std::thread thread_;
};

}  // namespace vorlane::services::testing
