#include "infra/server.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <regex>
#include <set>

#include "infra/area.hpp"
#include "infra/dev_http.hpp"
#include "infra/request_body.hpp"
#include "infra/state.hpp"
#include "infra/task_pool.hpp"

namespace vorlane::dev {

namespace {

std::mutex logMutex;

bool allowedOrigin(const std::string& origin) {
  static const std::regex pattern(R"(^http://(localhost|127\.0\.0\.1)(:[0-9]{1,5})?$)");
  return std::regex_match(origin, pattern);
}

std::string dumpJson(const json& value) {
  // Replace rather than throw on text that is not valid UTF-8.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool knownMethod(const std::string& method) {
  static const std::set<std::string> methods = {"GET",     "HEAD",    "POST",  "PUT",   "DELETE",
                                                "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"};
  return methods.count(method) != 0;
}

// The request line or a header line could not be read, so the rest of that request is still
// unread: answering and reading on would take each of its lines for a request of its own. One
// answer, in the envelope (the path is unknown), and the connection ends: the reply's body
// provider sends the body and then reports failure, which is what makes the library close.
void answerAndClose(const httplib::Request& req, httplib::Response& res) {
  bool unknownMethod = (req.version == "HTTP/1.1" || req.version == "HTTP/1.0") && !knownMethod(req.method);
  res.status = unknownMethod ? kNotImplemented : kBadRequest;
  auto body = std::make_shared<std::string>(
      dumpJson(unknownMethod ? failureEnvelope(kNotImplemented, "不支持的请求方法")
                             : failureEnvelope(kBadRequest, "请求格式不正确")));
  res.set_header("Connection", "close");
  // A reply to HEAD goes without its body, and so without the provider that ends the connection;
  // a request that was never read is no HEAD request anyway.
  if (req.method == "HEAD") const_cast<httplib::Request&>(req).method.clear();
  res.set_content_provider(body->size(), "application/json; charset=utf-8",
                           [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             sink.write(body->data() + offset, length);
                             return false;
                           });
}

}  // namespace

namespace {

// Request paths and texts reach the log; escaped, they cannot start a line of their own
// (people read SMS codes from it).
std::string escapeControls(const std::string& line) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

void ServiceState::log(const std::string& line) const {
  auto safe = escapeControls(line);
  std::lock_guard lock(logMutex);
  std::cout << safe << std::endl;
}

std::int64_t Context::requireMember() const {
  if (!member) throw ApiError(kSignInRequired, "请先登录", "먼저 로그인해 주세요");
  return *member;
}

void ServiceState::reseed() {
  dropAreaTables(*db, *parts);
  createAreaTables(*db, *parts);
  seedAreas(*db, *parts, now());
}

struct Service::Impl {
  ServiceParts parts;
  ServiceState state;
  Router router;
  std::unique_ptr<httplib::SSLServer> http;

  // `reader` is set for posts, whose body is read here within its kind's limit.
  void handleApi(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader);
  void install();
};

void Service::Impl::handleApi(const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader* reader) {
  auto started = std::chrono::steady_clock::now();
  std::string endpoint = req.matches.size() == 3 ? req.matches[1].str() + "/" + req.matches[2].str() : "";
  bool korean = false;
  json body;
  try {
    auto apiRequest = reader ? [&] {
      auto posted = readRequestBody(req, res, *reader);
      return parseApiRequest(req, posted.raw, posted.parts);
    }()
                             : parseApiRequest(req);
    korean = apiRequest.korean;
    auto route = router.find(endpoint);
    if (route == router.end()) throw ApiError(kNotFound, "接口不存在", "없는 API입니다");
    std::lock_guard lock(state.dbMutex);
    Context ctx{apiRequest, *state.db, state, std::nullopt};
    ctx.member = parts.sessionMember(*state.db, apiRequest.token);
    body = successEnvelope(route->second(ctx));
  } catch (const ApiError& e) {
    body = failureEnvelope(e.code(), e.text(korean));
  } catch (const std::exception& e) {
    state.log("error: " + endpoint + ": " + e.what());
    body = failureEnvelope(kServiceFault, korean ? "서비스에 일시적인 문제가 있습니다" : "服务暂时不可用");
  }
  res.status = 200;
  res.set_content(dumpJson(body), "application/json; charset=utf-8");
  if (state.options.logRequests) {
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // The path only: queries and bodies may carry tokens and poll secrets.
    state.log("api " + req.method + " " + endpoint + " code=" + std::to_string(body["code"].get<int>()) +
              " " + std::to_string(ms.count()) + " ms");
  }
}

void Service::Impl::install() {
  for (const auto& area : parts.areas) {
    if (area.routes) area.routes(router);
  }

  // The largest kind; the others are bounded where the body is read.
  http->set_payload_max_length(kMaxUploadBody);
  // Every connection holds a worker while open: a silent client loses it after 5 s
  // without a byte, an idle kept-alive one after 5 s without a request.
  http->set_read_timeout(5, 0);
  http->set_write_timeout(5, 0);
  http->set_keep_alive_max_count(1000);
  http->set_keep_alive_timeout(5);
  http->new_task_queue = [] { return new ConnectionPool(512); };
  // Headers and body go out in separate writes; without this each reply waits on a delayed ACK.
  http->set_tcp_nodelay(true);
  // Address reuse only: with port sharing a second service would bind the same port
  // and split the requests between the two.
  http->set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });

  http->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    auto origin = req.get_header_value("Origin");
    if (!origin.empty() && allowedOrigin(origin)) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Vary", "Origin");
    }
    if (req.method == "OPTIONS") {
      if (!origin.empty() && allowedOrigin(origin)) {
        res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "token, content-type, accept");
        res.set_header("Access-Control-Max-Age", "600");
      }
      res.status = 204;
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  auto api = [this](const httplib::Request& req, httplib::Response& res) { handleApi(req, res, nullptr); };
  // Posts read their own body: the library's default reading caps forms at 8 KiB and
  // answers its refusals without the envelope.
  auto apiPost = [this](const httplib::Request& req, httplib::Response& res,
                        const httplib::ContentReader& reader) { handleApi(req, res, &reader); };
  // Before the /v1 routes: an area may serve a page under /v1 that is no module call.
  registerServiceDevEndpoints(*http, state);
  registerDevHttpProbes(*http);
  for (const auto& area : parts.areas) {
    if (area.pages) area.pages(*http, state);
  }
  http->Get(R"(/v1/([^/]+)/([^/]+))", api);
  http->Post(R"(/v1/([^/]+)/([^/]+))", apiPost);
  http->Get(R"(/v1(/.*)?)", api);
  http->Post(R"(/v1(/.*)?)", apiPost);

  // Whatever the library refuses before a route runs (header size, framing) still
  // answers a /v1 caller with the envelope. A request line over 8 KiB is refused before
  // its path is read, so that refusal answers every caller with the envelope.
  http->set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
        if (res.status == 400 && req.remote_addr.empty()) {
          answerAndClose(req, res);
          return httplib::Server::HandlerResponse::Handled;
        }
        bool lineTooLong = res.status == 414 && req.path.empty();
        if ((!lineTooLong && req.path.rfind("/v1/", 0) != 0) || !res.body.empty())
          return httplib::Server::HandlerResponse::Unhandled;
        auto envelope = lineTooLong         ? failureEnvelope(kQueryTooLong, "请求地址过长")
                        : res.status == 413 ? failureEnvelope(kTooLarge, "请求格式不正确")
                                            : failureEnvelope(kBadRequest, "请求格式不正确");
        res.status = 200;
        res.set_content(dumpJson(envelope), "application/json; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
      }));

  http->set_exception_handler(
      [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
          if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        state.log("error: " + req.method + " " + req.path + ": " + what);
        res.status = 500;
        if (req.path.rfind("/v1/", 0) == 0) res.status = 200;
        res.set_content(dumpJson(failureEnvelope(kServiceFault, "服务暂时不可用")),
                        "application/json; charset=utf-8");
      });

  if (state.options.logRequests) {
    http->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      if (req.path.rfind("/v1/", 0) == 0 || req.path.rfind("/img/", 0) == 0) return;
      state.log("http " + req.method + " " + req.path + " " + std::to_string(res.status));
    });
  }
}

Service::Service(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Service::~Service() { stop(); }

std::unique_ptr<Service> Service::create(ServiceOptions options, ServiceParts parts, std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->parts = std::move(parts);
  impl->state.parts = &impl->parts;
  if (!options.clock) {
    options.clock = [] {
      return std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
  impl->state.options = options;

  std::error_code ec;
  std::filesystem::create_directories(options.dataDir, ec);
  if (ec) {
    error = "cannot create the data folder " + options.dataDir.string() + ": " + ec.message();
    return nullptr;
  }
  impl->state.db = Db::open(options.dataDir / "vorlane.sqlite3", error);
  if (!impl->state.db) return nullptr;
  try {
    auto& db = *impl->state.db;
    createAreaTables(db, impl->parts);
    if (options.reset || impl->parts.unseeded(db)) impl->state.reseed();
    for (const auto& area : impl->parts.areas) {
      if (area.started) area.started(impl->state);
    }
  } catch (const std::exception& e) {
    error = std::string("cannot prepare the database: ") + e.what();
    return nullptr;
  }

  auto cert = (options.tlsDir / "server.pem").string();
  auto key = (options.tlsDir / "server.key").string();
  impl->http = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
  if (!impl->http->is_valid()) {
    error = "cannot load the TLS certificate and key from " + options.tlsDir.string();
    return nullptr;
  }
  impl->install();
  return std::unique_ptr<Service>(new Service(std::move(impl)));
}

int Service::bind() {
  int port = 0;
  if (impl_->state.options.port == 0) {
    port = impl_->http->bind_to_any_port("127.0.0.1");
  } else if (impl_->http->bind_to_port("127.0.0.1", impl_->state.options.port)) {
    port = impl_->state.options.port;
  }
  impl_->state.port = port > 0 ? port : 0;
  return impl_->state.port;
}

bool Service::listen() { return impl_->http->listen_after_bind(); }

void Service::stop() {
  if (impl_ && impl_->http) impl_->http->stop();
}

bool Service::running() const { return impl_->http->is_running(); }

int Service::port() const { return impl_->state.port; }

}  // namespace vorlane::dev
