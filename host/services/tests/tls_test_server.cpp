#include "tls_test_server.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vorlane::services::testing {
namespace {

std::string tlsFile(const char* name) { return std::string(VORLANE_TEST_TLS_DIR) + "/" + name; }

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing test certificate file " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

TlsTestServer::TlsTestServer(const std::function<void(httplib::Server&)>& routes)
    : server_(tlsFile("server.pem").c_str(), tlsFile("server.key").c_str()) {
  if (!server_.is_valid()) throw std::runtime_error("test TLS server could not load its certificate");
  // Enough workers that a hundred kept-alive connections never queue behind each other.
  server_.new_task_queue = [] { return new httplib::ThreadPool(160); };
  // Without it Nagle's algorithm and delayed ACKs add 40 ms to small replies.
  server_.set_socket_options([](socket_t sock) {
    int on = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  });
  routes(server_);
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test TLS server could not bind");
  // The socket is already listening: connections wait in its backlog until the loop runs.
  thread_ = std::thread([this] {
    server_.listen_after_bind();
    exited_ = true;
  });
}

TlsTestServer::~TlsTestServer() {
  // stop() only takes effect once the accept loop runs.
  while (!exited_) {
    if (server_.is_running()) {
      server_.stop();
      break;
    }
    std::this_thread::yield();
  }
  thread_.join();
}

std::string TlsTestServer::authorityPem() { return readText(tlsFile("ca.pem")); }
std::string TlsTestServer::unrelatedAuthorityPem() { return readText(tlsFile("other-ca.pem")); }

}  // namespace vorlane::services::testing
