/*
 * Runs an HTTPS server on the loopback address in stages. create() loads the certificate and key,
 * adds the health route and hands over the Service, or gives null with the error text filled in.
 * bind() has to come before listen(), which serves the socket already bound. listen() holds its
 * thread, so stop() has to be called from another one.
 */
#include "server.hpp"

#include <httplib.h>

namespace vorlane::dev {

struct Service::Impl {
  ServiceOptions options;
  std::unique_ptr<httplib::SSLServer> http;
  int port = 0;
};

Service::Service(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Service::~Service() { stop(); }

std::unique_ptr<Service> Service::create(const ServiceOptions& options, std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  auto cert = (options.tlsDir / "server.pem").string();
  auto key = (options.tlsDir / "server.key").string();
  impl->http = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
  if (!impl->http->is_valid()) {
    error = "cannot load the TLS certificate from " + options.tlsDir.string();
    return nullptr;
  }
  impl->http->Get("/dev/health", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"ok":true})", "application/json");
  });
  return std::unique_ptr<Service>(new Service(std::move(impl)));
}

int Service::bind() {
  if (impl_->options.port == 0) {
    impl_->port = impl_->http->bind_to_any_port("127.0.0.1");
  } else if (impl_->http->bind_to_port("127.0.0.1", impl_->options.port)) {
    impl_->port = impl_->options.port;
  }
  // bind_to_any_port gives a negative number on failure, which callers see as 0, the same as a
  // fixed port that is taken.
  return impl_->port < 0 ? 0 : impl_->port;
}

bool Service::listen() { return impl_->http->listen_after_bind(); }
void Service::stop() {
  if (impl_ && impl_->http) impl_->http->stop();
}
int Service::port() const { return impl_->port; }

}  // namespace vorlane::dev
