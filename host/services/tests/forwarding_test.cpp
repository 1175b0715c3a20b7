// The forwarding commands against a real TLS server on loopback, through the
// same JSON the page sends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../core/body_paths.hpp"
#include "../../core/scope.hpp"
#include "base64.hpp"
#include "forward_commands.hpp"
#include "tls_test_server.hpp"

namespace vorlane::services {
namespace {

using namespace std::chrono_literals;
using testing::TlsTestServer;

// Deterministic bytes, so a lost, repeated or reordered piece shows.
std::string pattern(std::size_t size) {
  // The bytes depend on the index and the state before it, not on the size, so a shorter pattern
  // is a prefix of a longer one. The multiplication binds before the xor, and the unsigned
  // arithmetic wraps at 32 bits, which gives the same bytes on every run.
  std::string out(size, '\0');
  std::uint32_t state = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 16777619u ^ static_cast<std::uint32_t>(i);
    // The top byte of the state is the one kept. The narrowing to char may give negative values,
    // so the data covers bytes above 127 as well as plain text.
    out[i] = static_cast<char>(state >> 24);
  }
  return out;
}

// The routes echo this text back to the test, so a header that never arrived can be told from one
// that arrived with an empty value.
std::string headerOr(const httplib::Request& request, const char* name) {
  return request.has_header(name) ? request.get_header_value(name) : "<none>";
}

// One slow route the test releases when it is done with it.
struct Gate {
  // Guards both flags. The server's thread and the test's thread meet here, and one condition
  // variable serves both directions, which is why each change notifies all waiters.
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;

  // Runs on the server's thread, inside a route. It reports its arrival before it waits, so the
  // test knows the request has reached the server. The wait gives up after 30 seconds and the
  // route then answers anyway. The gate does not close again: once open, later callers pass
  // straight through.
  void enterAndWait() {
    std::unique_lock lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait_for(lock, 30s, [&] { return open; });
  }
  // Called by the test before it acts on a request that must be in flight. A request that came
  // earlier is noticed too, since the flag stays set. After 30 seconds it returns without
  // reporting a failure, and the checks that follow have to show it.
  void waitEntered() {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, 30s, [&] { return entered; });
  }
  void release() {
    const std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// Each test gets its own TLS server and its own data directory, while the host side is built by
// startHost(), which a test calls before any command or path helper. The helpers turn the
// callbacks of the command table and the body paths into futures with a time limit, so a lost
// answer becomes an error and not a hang. The routes run on the server's threads and share the
// counters, the gate and the pacer with the test.
class ForwardingTest : public ::testing::Test {
 protected:
  // The server's routes capture this and use the counters, the gate and the pacer, so those
  // members are declared before server_ and exist by the time it is built. The process id and the
  // running counter keep test processes and the tests within one process out of each other's
  // directories.
  ForwardingTest()
      : server_([this](httplib::Server& s) { addRoutes(s); }),
        appData_(std::filesystem::temp_directory_path() /
                 ("vorlane-forwarding-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {}

  // Process ids come round again, so a directory left by an earlier run that was cut short could
  // carry cookies into this test. Only removal happens here: the directory is not created, so the
  // host starts without one.
  void SetUp() override { std::filesystem::remove_all(appData_); }

  // The order matters. The gate and the pacer are let go first, because a route blocked in either
  // would hold its server thread for up to 30 seconds. The host side goes next, and its data
  // directory last, once the table that was set up with the cookie file is gone.
  void TearDown() override {
    gate_.release();
    paced_.stop();
    table_.reset();
    std::filesystem::remove_all(appData_);
  }

  // The file lies two levels below a directory the fixture does not create, so saving cookies has
  // to create the parents too. The cookie test checks the permissions of both the file and its
  // parent.
  std::filesystem::path cookieFile() const { return appData_ / "com.vorlane.desktop" / ".cookies"; }

  // (Re)starts the host side, as a new run of the app would.
  void startHost(std::string extraCa = TlsTestServer::authorityPem()) {
    // The old table goes before the new one is built, so two runs do not overlap on one cookie
    // file. Server, origin and file path stay the same between calls; what a new run knows of the
    // last one therefore comes from disk. A test that passes another authority here makes the TLS
    // handshake fail.
    table_.reset();
    table_ = std::make_unique<CommandTable>();
    registerForwardCommands(*table_, std::make_shared<Forwarder>(ForwarderOptions{
                                         .serviceOrigin = server_.origin(),
                                         .extraCaPem = std::move(extraCa),
                                         .cookieFile = cookieFile(),
                                     }));
    table_->bodyPaths()->startServing();  // as the shell does
  }

  // Starts a command and returns at once. The promise is shared because the callback may run after
  // this function has returned, and even after the caller has stopped waiting. An unknown command
  // yields a future that is already filled with not_found, so callers need no separate check.
  std::future<Result<Json>> callAsync(const std::string& command, const Json& args) {
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto future = promise->get_future();
    const auto* handler = table_->find(command);
    if (handler == nullptr) {
      promise->set_value(makeError(ErrorKind::not_found, "no command " + command));
      return future;
    }
    (*handler)(args, [promise](Result<Json> result) { promise->set_value(std::move(result)); });
    return future;
  }

  // Sixty seconds is longer than the 30 seconds after which the gate and the pacer give up, so a
  // stuck route ends first and its result is what the test sees. Taking the result empties the
  // future, so each future can be settled once.
  static Result<Json> settle(std::future<Result<Json>>& future) {
    if (future.wait_for(60s) != std::future_status::ready) return makeError(ErrorKind::platform, "no answer");
    return future.get();
  }

  Result<Json> call(const std::string& command, const Json& args) {
    auto future = callAsync(command, args);
    return settle(future);
  }

  // Needs startHost() to have run. The reference belongs to the current table and must not be kept
  // across another startHost(), which destroys that table.
  BodyPaths& paths() { return *table_->bodyPaths(); }

  // Created and sent in one call, as the page sends a GET.
  Result<Json> fetchAtOnce(const std::string& path, std::uint64_t ticket = 1) {
    // With send set, the answer carries the response head directly instead of a bare handle. The
    // caller learns the handle only from that answer, so the ticket, a number the caller picks, is
    // what names the exchange while it is pending.
    return call("http_fetch", {{"method", "GET"},
                               {"url", server_.origin() + path},
                               {"headers", Json::array()},
                               {"body", nullptr},
                               {"send", true},
                               {"ticket", ticket}});
  }

  // The whole body that came with an answer, without its end marker.
  static Result<std::string> inlineBody(const Json& answer) {
    if (!answer.contains("body")) return makeError(ErrorKind::platform, "no body in the answer");
    // The marker is the last byte, so an empty body arrives as the single byte 1 and not as an
    // empty string. Emptiness is tested before back(), which has no defined result on an empty
    // string.
    const auto bytes = base64Decode(answer["body"].get<std::string>());
    if (!bytes || bytes->empty() || bytes->back() != '\x01')
      return makeError(ErrorKind::platform, "inline body without its end marker");
    return bytes->substr(0, bytes->size() - 1);
  }

  // An absent field becomes an empty path, and a path without a token becomes an empty string, so
  // tests can check for both with token.empty(). The token is copied into a string of its own
  // because the local path it was taken from ends with this function.
  static std::string tokenOf(const Json& answer, const char* field = "bodyPath") {
    const auto path = answer.value(field, std::string());
    const auto token = bodyPathToken(path);
    return token ? std::string(*token) : std::string();
  }

  // One call asks for one piece. The promise is shared for the same reason as in callAsync(): a
  // piece may still come in after the 60 seconds are over.
  Result<BodyPiece> readReply(std::uint64_t bodyRid) {
    auto promise = std::make_shared<std::promise<Result<BodyPiece>>>();
    auto future = promise->get_future();
    paths().readReply(bodyRid, [promise](Result<BodyPiece> piece) { promise->set_value(std::move(piece)); });
    if (future.wait_for(60s) != std::future_status::ready) return makeError(ErrorKind::platform, "no piece");
    return future.get();
  }

  // Reads a reply body through its path, as the shell's stream does, piece by piece.
  Result<std::string> readThroughPath(const std::string& token) {
    // Taking the token spends it and gives the body handle that all further reads use. A failure
    // here or in a later piece ends the loop with its own error, so callers see the host's text
    // and not a shortened body.
    const auto bodyRid = paths().takeReply(token);
    if (!bodyRid) return bodyRid.error();
    std::string body;
    for (;;) {
      auto piece = readReply(bodyRid.value());
      if (!piece) return piece.error();
      // The end is checked before the emptiness, since only the end piece may come without bytes.
      // Without the second check a host that kept handing out empty pieces would keep this loop
      // turning.
      if (piece.value().end) return body;
      if (piece.value().bytes.empty()) return makeError(ErrorKind::platform, "an empty piece before the end");
      body += piece.value().bytes;
    }
  }

  // Returns once the host has accepted or refused the bytes. Callers wait for this before the next
  // write, so at most one write is outstanding and the order of the pieces is fixed.
  Result<Unit> write(std::uint64_t rid, std::string bytes) {
    auto promise = std::make_shared<std::promise<Result<Unit>>>();
    auto future = promise->get_future();
    paths().writeUpload(rid, std::move(bytes),
                        [promise](Result<Unit> done) { promise->set_value(std::move(done)); });
    if (future.wait_for(60s) != std::future_status::ready)
      return makeError(ErrorKind::platform, "not accepted");
    return future.get();
  }

  // A POST whose body goes through its upload path: the handle and the path's token.
  Result<std::pair<std::uint64_t, std::string>> createUpload(const std::string& path, std::uint64_t size) {
    // A null body together with bodySize announces an upload through a path. The answer is then an
    // object with the handle and the path, not the bare number that create() reads, and nothing
    // has been sent yet: the exchange still needs its http_fetch_send.
    const auto created = call("http_fetch", {{"method", "POST"},
                                             {"url", server_.origin() + path},
                                             {"headers", Json::array({Json::array({"X-Custom", "up"})})},
                                             {"body", nullptr},
                                             {"bodySize", size}});
    if (!created) return created.error();
    return std::make_pair(created.value()["rid"].get<std::uint64_t>(), tokenOf(created.value()));
  }

  Result<std::uint64_t> create(const std::string& url, const std::string& method = "GET",
                               const Json& headers = Json::array(), const Json& body = nullptr) {
    // Without send or bodySize the answer is the handle itself as a plain number. A GET is already
    // on its way when this returns, while a POST waits for http_fetch_send.
    const auto rid =
        call("http_fetch", {{"method", method}, {"url", url}, {"headers", headers}, {"body", body}});
    if (!rid) return rid.error();
    return rid.value().get<std::uint64_t>();
  }

  // Reads a body to its end marker; every piece but the last ends in 0.
  Result<std::string> readAll(std::uint64_t bodyRid) {
    // Each piece is base64 of some bytes and one marker byte. A body "abc" may come as a, b, c, 0
    // and then a lone 1. The end piece has to be the marker alone, and any marker other than 0 or
    // 1 is an error, so a piece that lost its last byte is not taken for data without notice.
    std::string body;
    for (;;) {
      const auto piece = call("http_fetch_read_body", {{"rid", bodyRid}});
      if (!piece) return piece.error();
      const auto bytes = base64Decode(piece.value().get<std::string>());
      if (!bytes || bytes->empty())
        return makeError(ErrorKind::platform, "piece is not base64 with a marker");
      if (bytes->back() == '\x01') {
        if (bytes->size() != 1) return makeError(ErrorKind::platform, "end piece carries bytes");
        return body;
      }
      if (bytes->back() != '\x00') return makeError(ErrorKind::platform, "bad marker byte");
      // Appends everything but the marker; the size is at least 1 here because empty pieces were
      // turned away above.
      body.append(*bytes, 0, bytes->size() - 1);
    }
  }

  struct Exchange {
    Json head;
    std::string body;
  };

  // Takes the long way of three kinds of call: create, send, then read until the end marker. The
  // result owns the whole body, so nothing is left to read on the host afterwards. An error at any
  // step is returned as it came.
  Result<Exchange> fetch(const std::string& path, const std::string& method = "GET",
                         const Json& headers = Json::array(), const Json& body = nullptr) {
    const auto rid = create(server_.origin() + path, method, headers, body);
    if (!rid) return rid.error();
    const auto head = call("http_fetch_send", {{"rid", rid.value()}});
    if (!head) return head.error();
    const auto status = head.value()["status"].get<int>();
    // These two statuses have no body by the HTTP standard, so no read is made and the body stays
    // empty.
    if (status == 204 || status == 304) return Exchange{head.value(), {}};
    auto content = readAll(head.value()["bodyRid"].get<std::uint64_t>());
    if (!content) return content.error();
    return Exchange{head.value(), std::move(content.value())};
  }

  // Header names are compared without regard to case, as HTTP requires, and the first match wins.
  // The sizes are compared first because std::equal with three iterators would otherwise run past
  // a shorter name. The casts matter too: tolower is undefined for negative char values.
  static std::string header(const Json& head, const std::string& name) {
    for (const auto& pair : head["headers"]) {
      const auto key = pair[0].get<std::string>();
      if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          })) {
        return pair[1].get<std::string>();
      }
    }
    return "<none>";
  }

  // Called from the constructor of server_, before appData_ and table_ exist, so it may only
  // register handlers and must not touch those members. The handlers run later, on the server's
  // threads, which is why the counters are atomic.
  void addRoutes(httplib::Server& s) {
    s.Get("/v1/hello", [this](const httplib::Request& request, httplib::Response& response) {
      // Counted on this route alone. A test that expects no hits therefore has to aim its
      // forbidden request at /v1/hello, or the zero proves nothing.
      ++hits_;
      response.set_header("X-Test", "yes");
      // The path comes without its query, so a request for /v1/hello?x=1 is answered with "hello
      // from /v1/hello".
      response.set_content("hello from " + request.path, "text/plain");
    });
    s.Get("/v1/agent", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(headerOr(request, "User-Agent"), "text/plain");
    });
    s.Post("/v1/echo", [this](const httplib::Request& request, httplib::Response& response) {
      // The handler is entered after the server has read the whole request body. An upload that
      // was cut off halfway therefore leaves this count at 0, which the cancel tests rely on.
      ++posts_;
      response.set_header("X-Content-Type", headerOr(request, "Content-Type"));
      response.set_header("X-Custom", headerOr(request, "X-Custom"));
      response.set_content(request.body, "application/octet-stream");
    });
    s.Get("/v1/echo", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content("GET " + request.get_param_value("n"), "text/plain");
    });
    s.Get("/v1/set-cookie", [](const httplib::Request&, httplib::Response& response) {
      // Max-Age makes this a lasting cookie, good for an hour, so it may be kept in the file
      // across a restart.
      response.set_header("Set-Cookie", "sid=abc123; Path=/; Secure; HttpOnly; Max-Age=3600");
      response.set_content("{}", "application/json");
    });
    s.Get("/v1/set-odd-cookie", [](const httplib::Request&, httplib::Response& response) {
      // The path lacks its leading slash. The cookie standard then falls back to the directory of
      // the request, here /v1, so the cookie still matches /v1/cookie. It also has no lifetime,
      // which makes it a session cookie.
      response.set_header("Set-Cookie", "odd=1; Path=v1; Secure");
      response.set_content("{}", "application/json");
    });
    // Sets `count` cookies <name><first>... with values of `size` bytes.
    s.Get("/v1/set-cookies", [](const httplib::Request& request, httplib::Response& response) {
      const auto name = request.get_param_value("name");
      const int first = std::stoi(request.get_param_value("first"));
      const int count = std::stoi(request.get_param_value("count"));
      const std::string value(std::stoul(request.get_param_value("size")), 'v');
      for (int i = first; i < first + count; ++i) {
        // The headers are a multimap, so each pass adds a Set-Cookie line of its own instead of
        // replacing the last. With name k, first 40 and count 40 the reply sets k40 to k79.
        response.headers.emplace("Set-Cookie", name + std::to_string(i) + "=" + value + "; Path=/");
      }
      response.set_content("{}", "application/json");
    });
    s.Get("/v1/cookie", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(headerOr(request, "Cookie"), "text/plain");
    });
    s.Get("/v1/no-content",
          [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    s.Get("/v1/big", [](const httplib::Request& request, httplib::Response& response) {
      const auto size = std::stoul(request.get_param_value("size"));
      // An empty body is sent as plain content, because a provider would have no bytes to write.
      if (size == 0) return response.set_content("", "application/octet-stream");
      // The provider is called after this handler has returned, so it holds the data through a
      // shared pointer; a reference to a local string would dangle.
      auto data = std::make_shared<std::string>(pattern(size));
      response.set_content_provider(size, "application/octet-stream",
                                    [data](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      // Writes at most 64 KiB a call, and the server calls again
                                      // with a higher offset until the full size is out. For 65537
                                      // bytes that is one call with 65536 bytes and one with the
                                      // last byte.
                                      sink.write(data->data() + offset,
                                                 std::min<std::size_t>(length, 64 * 1024));
                                      return true;
                                    });
    });
    // `count` pieces of `size` bytes, each sent only once the test has taken the one before.
    s.Get("/v1/paced", [this](const httplib::Request& request, httplib::Response& response) {
      const int count = std::stoi(request.get_param_value("count"));
      const auto size = std::stoul(request.get_param_value("size"));
      // Chunked, so the client is not told the length in advance and learns the end only from the
      // closing chunk.
      response.set_chunked_content_provider(
          "application/octet-stream", [this, count, size](std::size_t, httplib::DataSink& sink) {
            const int index = paced_.next();
            if (index < 0) return false;
            // The end needs a turn of its own: after count pieces the pacer must allow one more
            // before the reply is finished. With count 5 the test has to allow 6.
            if (index >= count) {
              sink.done();
              return true;
            }
            // The piece is cut from the pattern of the whole reply, so the joined pieces equal
            // pattern(size * count) and a swapped or repeated piece shows. With size 102400, index
            // 2 covers bytes 204800 to 307199.
            const auto piece = pattern(size * count).substr(index * size, size);
            return sink.write(piece.data(), piece.size());
          });
    });
    // Some bytes, then the connection breaks.
    s.Get("/v1/broken", [](const httplib::Request&, httplib::Response& response) {
      // Announces 1 MiB but delivers 64 KiB; the second call returns false, which makes the server
      // drop the connection. The client has the head and some bytes by then and can tell from the
      // announced length that the body is cut short.
      response.set_content_provider(1 << 20, "application/octet-stream",
                                    [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset > 0) return false;
                                      const std::string piece(64 * 1024, 'b');
                                      return sink.write(piece.data(), piece.size());
                                    });
    });
    s.Get("/v1/slow", [this](const httplib::Request&, httplib::Response& response) {
      gate_.enterAndWait();
      response.set_content("late", "text/plain");
    });
    s.Get("/v1/redirect-in", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/v1/hello?from=redirect", 302);
    });
    s.Get("/v1/redirect-out", [this](const httplib::Request&, httplib::Response& response) {
      // The target is the same server under another host name, so a client that did follow it
      // would reach /v1/hello and raise hits_. server_ is still being built when the route is
      // registered, but the port is read only when a request comes in.
      response.set_redirect("https://localhost:" + std::to_string(server_.port()) + "/v1/hello", 302);
    });
    s.Post("/v1/redirect-303", [](const httplib::Request&, httplib::Response& response) {
      // After a 303 the client must go on with a GET. The echo path has both a GET and a POST
      // route with different answers, so the reply shows which method arrived.
      response.set_redirect("/v1/echo?n=after-303", 303);
    });
  }

  // Lets the paced route send its pieces one at a time.
  struct Pacer {
    std::mutex mutex;
    std::condition_variable changed;
    int allowed = 0;
    int sent = 0;
    bool stopped = false;

    // The index of the next piece to send, once allowed; -1 when the test is over.
    int next() {
      // Blocks the server's thread until a piece is allowed or the test stops. The condition is
      // tested again after the wait, because the wait also ends after 30 seconds with nothing
      // allowed. The count is raised under the lock and the old value returned, so the first piece
      // has index 0.
      std::unique_lock lock(mutex);
      changed.wait_for(lock, 30s, [&] { return stopped || sent < allowed; });
      if (stopped || sent >= allowed) return -1;
      return sent++;
    }
    // Sets the total allowed since the start, not a number to add. After two pieces have gone out,
    // allow(3) lets exactly one more through.
    void allow(int count) {
      const std::lock_guard lock(mutex);
      allowed = count;
      changed.notify_all();
    }
    // Stopping is final: a waiting route wakes up, gets -1 and breaks its reply off, and later
    // calls return -1 at once.
    void stop() {
      const std::lock_guard lock(mutex);
      stopped = true;
      changed.notify_all();
    }
  };

  static inline std::atomic<int> counter_{0};
  Pacer paced_;
  Gate gate_;
  std::atomic<int> hits_{0};
  std::atomic<int> posts_{0};
  // Members are destroyed in reverse order, so the server goes before the gate, the pacer and the
  // counters its handlers use. Keep those declared above it.
  TlsTestServer server_;
  std::filesystem::path appData_;
  std::unique_ptr<CommandTable> table_;
};

TEST_F(ForwardingTest, GetInScopeCarriesStatusHeadersBodyAndUserAgent) {
  startHost();
  // The fragment is for the page and must not reach the server or the reported address, while the
  // query stays. The address checked below ends in ?x=1.
  const auto hello = fetch("/v1/hello?x=1#frag");
  ASSERT_TRUE(hello.ok()) << hello.error().message;
  const auto& head = hello.value().head;
  EXPECT_EQ(head["status"], 200);
  EXPECT_EQ(head["statusText"], "OK");
  EXPECT_EQ(head["url"], server_.origin() + "/v1/hello?x=1");
  EXPECT_EQ(header(head, "X-Test"), "yes");
  EXPECT_EQ(header(head, "Content-Type"), "text/plain");
  EXPECT_EQ(hello.value().body, "hello from /v1/hello");

  const auto agent = fetch("/v1/agent");
  ASSERT_TRUE(agent.ok()) << agent.error().message;
  EXPECT_EQ(agent.value().body, Forwarder::userAgent());
  // rfind with position 0 looks only at the start of the string, so this is a test for the prefix.
  EXPECT_EQ(agent.value().body.rfind("vorlane-http/", 0), 0u);
  EXPECT_NE(agent.value().body.find(" libcurl/"), std::string::npos);
}

TEST_F(ForwardingTest, UrlsOutsideTheScopeAreRefusedBeforeAnythingIsSent) {
  startHost();
  const auto port = std::to_string(server_.port());
  // Any port but the server's own will do. The next one up is used, except after 65535, the
  // highest there is, where it wraps to 1.
  const auto otherPort = std::to_string(server_.port() == 65535 ? 1 : server_.port() + 1);
  for (const auto& url : std::vector<std::string>{
           "https://localhost:" + port + "/v1/hello",            // other host, same address
           "https://127.0.0.1:" + otherPort + "/v1/hello",       // other port
           "http://127.0.0.1:" + port + "/v1/hello",             // other scheme
           "https://user@127.0.0.1:" + port + "/v1/hello",       // userinfo
           "https://127.0.0.1.evil.test:" + port + "/v1/hello",  // look-alike host
           std::string("https://127.0.0.1/v1/hello"),            // default port
           std::string("ftp://127.0.0.1:") + port + "/",
       }) {
    const auto refused = create(url);
    ASSERT_FALSE(refused.ok()) << url;
    EXPECT_EQ(refused.error().message, kScopeRefusal) << url;
  }
  // The localhost address would in fact lead to this server, so a request that slipped through
  // there would be counted.
  EXPECT_EQ(hits_, 0);
}

TEST_F(ForwardingTest, MalformedArgumentsAreRefused) {
  startHost();
  const auto url = server_.origin() + "/v1/echo";
  // Each case breaks one thing: a body that is not base64, a line break in a header value that
  // would start a second header, a space in a header name, a space in the method, a missing url,
  // and headers that are not an array.
  const std::vector<Json> cases = {
      {{"method", "POST"}, {"url", url}, {"headers", Json::array()}, {"body", "not base64!"}},
      {{"method", "POST"},
       {"url", url},
       {"headers", Json::array({Json::array({"X-Custom", "a\r\nInjected: 1"})})},
       {"body", nullptr}},
      {{"method", "POST"},
       {"url", url},
       {"headers", Json::array({Json::array({"Bad Name", "x"})})},
       {"body", nullptr}},
      {{"method", "GE T"}, {"url", url}, {"headers", Json::array()}, {"body", nullptr}},
      {{"method", "GET"}, {"headers", Json::array()}, {"body", nullptr}},
      {{"method", "GET"}, {"url", url}, {"headers", "X: y"}, {"body", nullptr}},
  };
  for (const auto& args : cases) {
    const auto refused = call("http_fetch", args);
    EXPECT_FALSE(refused.ok()) << args.dump();
  }
  const auto unknown = call("http_fetch_send", {{"rid", 987654}});
  ASSERT_FALSE(unknown.ok());
  EXPECT_FALSE(call("http_fetch_read_body", {{"rid", 987654}}).ok());
}

TEST_F(ForwardingTest, ForbiddenHeadersAreRefusedAndNothingIsSent) {
  startHost();
  // A page-set length shorter than the body would make the server read a
  // second request out of it.
  const std::string smuggled = "a=1\r\n\r\nGET /v1/hello HTTP/1.1\r\nHost: x\r\n\r\n";
  // The names come in mixed case to show that the comparison ignores it. The refused header is
  // sent second, after a harmless one, so checking just the first entry of the list would not be
  // enough.
  const std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Length", "3"},
      {"host", "evil.test"},
      {"Transfer-Encoding", "chunked"},
      {"CONNECTION", "close"},
      {"Cookie", "sid=forged"},
      {"Sec-Fetch-Mode", "cors"},
      {"Proxy-Authorization", "Basic eA=="},
  };
  for (const auto& [name, value] : headers) {
    const auto refused = call(
        "http_fetch", {{"method", "POST"},
                       {"url", server_.origin() + "/v1/echo"},
                       {"headers", Json::array({Json::array({"X-Ok", "1"}), Json::array({name, value})})},
                       {"body", base64Encode(smuggled)}});
    ASSERT_FALSE(refused.ok()) << name;
    EXPECT_EQ(refused.error().kind, ErrorKind::refused) << name;
    // The refusal repeats the name in the spelling the page used.
    EXPECT_NE(refused.error().message.find(name), std::string::npos) << refused.error().message;
  }
  const auto trace = create(server_.origin() + "/v1/hello", "TRACE");
  ASSERT_FALSE(trace.ok());
  EXPECT_EQ(hits_, 0);

  // The same body without the forged header goes through whole.
  const auto echoed = fetch("/v1/echo", "POST", Json::array(), base64Encode(smuggled));
  ASSERT_TRUE(echoed.ok()) << echoed.error().message;
  EXPECT_EQ(echoed.value().body, smuggled);
  // The body contains a complete request for /v1/hello. If the server had read it as a second
  // request, this count would have gone up.
  EXPECT_EQ(hits_, 0);
}

TEST_F(ForwardingTest, PostBodyAndHeadersArriveUnchanged) {
  startHost();
  // Larger than 64 KiB and with a zero byte set on purpose, so treating the body as a C string
  // anywhere on the way would cut it after 10 bytes.
  std::string binary = pattern(70000);
  binary[10] = '\0';
  const Json headers =
      Json::array({Json::array({"Content-Type", "application/x-test"}), Json::array({"X-Custom", "值 ok"})});
  const auto echoed = fetch("/v1/echo", "POST", headers, base64Encode(binary));
  ASSERT_TRUE(echoed.ok()) << echoed.error().message;
  EXPECT_EQ(echoed.value().body, binary);
  EXPECT_EQ(header(echoed.value().head, "X-Content-Type"), "application/x-test");
  EXPECT_EQ(header(echoed.value().head, "X-Custom"), "值 ok");

  // No content type is invented when the page sent none.
  const auto plain = fetch("/v1/echo", "POST", Json::array(), base64Encode("a=1"));
  ASSERT_TRUE(plain.ok()) << plain.error().message;
  EXPECT_EQ(plain.value().body, "a=1");
  EXPECT_EQ(header(plain.value().head, "X-Content-Type"), "<none>");
}

TEST_F(ForwardingTest, CookieIsSentOnTheNextRequestAndAfterARestart) {
  startHost();
  ASSERT_TRUE(fetch("/v1/set-cookie").ok());
  const auto next = fetch("/v1/cookie");
  ASSERT_TRUE(next.ok()) << next.error().message;
  EXPECT_EQ(next.value().body, "sid=abc123");

  struct stat info {};
  ASSERT_EQ(::stat(cookieFile().c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds. Only the owner may read the file or
  // enter its directory, since the cookies in them stand for the user's session.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(cookieFile().parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  startHost();  // a new run: the jar comes back from its file
  const auto afterRestart = fetch("/v1/cookie");
  ASSERT_TRUE(afterRestart.ok()) << afterRestart.error().message;
  EXPECT_EQ(afterRestart.value().body, "sid=abc123");
}

TEST_F(ForwardingTest, AnOddCookieDoesNotCostTheSessionAfterARestart) {
  startHost();
  ASSERT_TRUE(fetch("/v1/set-cookie").ok());
  ASSERT_TRUE(fetch("/v1/set-odd-cookie").ok());
  startHost();
  const auto cookie = fetch("/v1/cookie");
  ASSERT_TRUE(cookie.ok()) << cookie.error().message;
  // Both cookies travel in one Cookie header and their order is not part of this test, so each is
  // searched for instead of comparing the whole line.
  EXPECT_NE(cookie.value().body.find("sid=abc123"), std::string::npos) << cookie.value().body;
  EXPECT_NE(cookie.value().body.find("odd=1"), std::string::npos) << cookie.value().body;
}

// However many cookies the service has set, the newest go out with the next request and again after
// a restart: the jar keeps no more than one request can carry, in number and in bytes.
TEST_F(ForwardingTest, TheNewestCookiesAreSentHoweverManyTheServiceSet) {
  struct Case {
    int count;
    std::size_t valueSize;
    std::string name;
  };
  // More than the 150 cookies a request carries; more than the 8 KiB of its header, under names
  // longer than the newest one's (the client sends longer names first).
  for (const auto& c : {Case{200, 1, "k"}, Case{40, 600, "bulk"}}) {
    SCOPED_TRACE(std::to_string(c.count) + " cookies of " + std::to_string(c.valueSize) + " bytes");
    // The second case needs an empty jar; cookies left from the first would change what is
    // dropped.
    std::filesystem::remove_all(appData_);
    startHost();
    // A reply carries at most 40 here; the client takes no more than 50 from one reply.
    for (int first = 0; first < c.count; first += 40) {
      // For 200 cookies this makes five requests, starting at 0, 40, 80, 120 and 160. The minimum
      // would shorten the last one if the count were no multiple of 40.
      const auto set = fetch("/v1/set-cookies?name=" + c.name + "&first=" + std::to_string(first) +
                             "&count=" + std::to_string(std::min(40, c.count - first)) +
                             "&size=" + std::to_string(c.valueSize));
      ASSERT_TRUE(set.ok()) << set.error().message;
    }
    ASSERT_TRUE(fetch("/v1/set-cookie").ok());  // the newest of all, with the shortest name
    for (const bool restarted : {false, true}) {
      if (restarted) startHost();
      const auto sent = fetch("/v1/cookie");
      ASSERT_TRUE(sent.ok()) << sent.error().message;
      const auto& header = sent.value().body;
      EXPECT_NE(header.find("sid=abc123"), std::string::npos) << "restarted " << restarted;
      // Besides the session cookie, the last one of the bulk has to survive: k199 in the first
      // case, bulk39 in the second. The "=" makes sure the whole name is matched.
      EXPECT_NE(header.find(c.name + std::to_string(c.count - 1) + "="), std::string::npos)
          << "restarted " << restarted;
    }
  }
}

TEST_F(ForwardingTest, CorruptOrMissingCookieFileGivesAnEmptyJar) {
  // The first content is garbage and the empty one stands for a missing file, which is made by
  // removing the file again below.
  for (const std::string& content : {std::string("\x01\x02 not a cookie file \xff"), std::string()}) {
    std::filesystem::create_directories(cookieFile().parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the host opens it.
    std::ofstream(cookieFile(), std::ios::binary) << content;
    if (content.empty()) std::filesystem::remove(cookieFile());
    startHost();
    const auto cookie = fetch("/v1/cookie");
    ASSERT_TRUE(cookie.ok()) << cookie.error().message;
    EXPECT_EQ(cookie.value().body, "<none>");

    // The jar works and replaces the bad file.
    ASSERT_TRUE(fetch("/v1/set-cookie").ok());
    startHost();
    EXPECT_EQ(fetch("/v1/cookie").value().body, "sid=abc123");
    std::filesystem::remove(cookieFile());
  }
}

TEST_F(ForwardingTest, NoContentNeedsNoBodyRead) {
  startHost();
  const auto rid = create(server_.origin() + "/v1/no-content");
  ASSERT_TRUE(rid.ok());
  const auto head = call("http_fetch_send", {{"rid", rid.value()}});
  ASSERT_TRUE(head.ok()) << head.error().message;
  EXPECT_EQ(head.value()["status"], 204);
  // A body handle is given even though there is nothing to read, so the answer has the same shape
  // for every status.
  EXPECT_TRUE(head.value()["bodyRid"].is_number_unsigned());
  // The host is not left waiting on a body nobody reads.
  const auto after = fetch("/v1/hello");
  ASSERT_TRUE(after.ok()) << after.error().message;
}

TEST_F(ForwardingTest, SeveralMebibytesArriveInOrderAndComplete) {
  startHost();
  // Not a multiple of any round piece size, so the last piece is a partial one and a loss at the
  // very end shows.
  constexpr std::size_t kSize = 6 * 1024 * 1024 + 12345;
  const auto big = fetch("/v1/big?size=" + std::to_string(kSize));
  ASSERT_TRUE(big.ok()) << big.error().message;
  ASSERT_EQ(big.value().body.size(), kSize);
  // Compared inside EXPECT_TRUE on purpose: EXPECT_EQ would print both strings on a mismatch, here
  // several mebibytes each.
  EXPECT_TRUE(big.value().body == pattern(kSize));
}

TEST_F(ForwardingTest, BodyReadSlowlyStillArrivesWhole) {
  startHost();
  constexpr std::size_t kSize = 3 * 1024 * 1024;
  const auto rid = create(server_.origin() + "/v1/big?size=" + std::to_string(kSize));
  ASSERT_TRUE(rid.ok());
  const auto head = call("http_fetch_send", {{"rid", rid.value()}});
  ASSERT_TRUE(head.ok());
  // Let the transfer run far ahead of the reader, so it has to pause and resume.
  const auto bodyRid = head.value()["bodyRid"].get<std::uint64_t>();
  // A whole second exchange runs while nobody reads the first body, which also shows that one
  // unread body does not hold up the others.
  const auto bystander = fetch("/v1/hello");
  ASSERT_TRUE(bystander.ok());
  const auto body = readAll(bodyRid);
  ASSERT_TRUE(body.ok()) << body.error().message;
  EXPECT_TRUE(body.value() == pattern(kSize));
}

TEST_F(ForwardingTest, CancelEndsAPendingSend) {
  startHost();
  const auto rid = create(server_.origin() + "/v1/slow");
  ASSERT_TRUE(rid.ok());
  auto sending = callAsync("http_fetch_send", {{"rid", rid.value()}});
  // Without this wait the cancel could overtake the request, and the test would no longer show
  // what happens to one the server is already working on.
  gate_.waitEntered();
  const auto cancelled = call("http_fetch_cancel", {{"rid", rid.value()}});
  ASSERT_TRUE(cancelled.ok());
  const auto sent = settle(sending);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().message, "Request cancelled");
  EXPECT_TRUE(call("http_fetch_cancel", {{"rid", rid.value()}}).ok());  // twice is harmless
  // Frees the server thread that still sits in the slow route.
  gate_.release();
  EXPECT_TRUE(fetch("/v1/hello").ok());
}

TEST_F(ForwardingTest, CancelBodyStopsFurtherPieces) {
  startHost();
  // Large enough that one piece cannot be the whole body, so the cancel falls in the middle of it.
  const auto rid = create(server_.origin() + "/v1/big?size=" + std::to_string(8 * 1024 * 1024));
  ASSERT_TRUE(rid.ok());
  const auto head = call("http_fetch_send", {{"rid", rid.value()}});
  ASSERT_TRUE(head.ok());
  const auto bodyRid = head.value()["bodyRid"];
  ASSERT_TRUE(call("http_fetch_read_body", {{"rid", bodyRid}}).ok());
  ASSERT_TRUE(call("http_fetch_cancel_body", {{"rid", bodyRid}}).ok());
  EXPECT_FALSE(call("http_fetch_read_body", {{"rid", bodyRid}}).ok());
  EXPECT_TRUE(fetch("/v1/hello").ok());
}

TEST_F(ForwardingTest, RedirectsStayOnTheServiceOrigin) {
  startHost();
  const auto inside = fetch("/v1/redirect-in");
  ASSERT_TRUE(inside.ok()) << inside.error().message;
  EXPECT_EQ(inside.value().head["status"], 200);
  EXPECT_EQ(inside.value().head["url"], server_.origin() + "/v1/hello?from=redirect");
  EXPECT_EQ(inside.value().body, "hello from /v1/hello");

  // The redirect followed above has already raised the count, so the check below compares with
  // this value and not with zero.
  const int before = hits_;
  const auto outside = fetch("/v1/redirect-out");
  ASSERT_TRUE(outside.ok()) << outside.error().message;
  // A redirect to another origin is not an error. The page gets the 302 itself with its Location,
  // and the client goes no further.
  EXPECT_EQ(outside.value().head["status"], 302);
  EXPECT_EQ(header(outside.value().head, "Location"),
            "https://localhost:" + std::to_string(server_.port()) + "/v1/hello");
  EXPECT_EQ(hits_, before);

  const auto seeOther = fetch("/v1/redirect-303", "POST", Json::array(), base64Encode("x=1"));
  ASSERT_TRUE(seeOther.ok()) << seeOther.error().message;
  EXPECT_EQ(seeOther.value().body, "GET after-303");
}

TEST_F(ForwardingTest, HundredConcurrentExchangesAllComplete) {
  startHost();
  constexpr int kCount = 100;
  std::vector<std::future<Result<Json>>> sends;
  for (int i = 0; i < kCount; ++i) {
    const auto rid = create(server_.origin() + "/v1/echo?n=" + std::to_string(i));
    ASSERT_TRUE(rid.ok());
    // The sends are all started before the first one is waited for, so the exchanges overlap. Each
    // reply carries its own number, and a body handed to the wrong request would show.
    sends.push_back(callAsync("http_fetch_send", {{"rid", rid.value()}}));
  }
  for (int i = 0; i < kCount; ++i) {
    const auto head = settle(sends[i]);
    ASSERT_TRUE(head.ok()) << i << ": " << head.error().message;
    const auto body = readAll(head.value()["bodyRid"].get<std::uint64_t>());
    ASSERT_TRUE(body.ok()) << body.error().message;
    EXPECT_EQ(body.value(), "GET " + std::to_string(i));
  }
}

// A GET goes out as soon as it is created; its send then only collects what came back, also
// when that was everything, a failure or a reply without a body. A POST waits for its send.
TEST_F(ForwardingTest, GetsStartAtCreateAndPostsAtSend) {
  startHost();
  const auto waitFor = [](const std::atomic<int>& counter, int value) {
    // Polls for at most 1000 times 10 ms, about ten seconds, and returns the value it found, so a
    // failed check prints the real count.
    for (int i = 0; i < 1000 && counter < value; ++i) std::this_thread::sleep_for(10ms);
    return counter.load();
  };
  const auto get = create(server_.origin() + "/v1/hello");
  ASSERT_TRUE(get.ok());
  EXPECT_EQ(waitFor(hits_, 1), 1);
  std::this_thread::sleep_for(100ms);  // the whole reply is in before the send
  const auto head = call("http_fetch_send", {{"rid", get.value()}});
  ASSERT_TRUE(head.ok()) << head.error().message;
  EXPECT_EQ(head.value()["status"], 200);
  EXPECT_EQ(header(head.value(), "X-Test"), "yes");
  const auto body = readAll(head.value()["bodyRid"].get<std::uint64_t>());
  ASSERT_TRUE(body.ok()) << body.error().message;
  EXPECT_EQ(body.value(), "hello from /v1/hello");
  // The first send used the handle up, so a second one has nothing to collect.
  const auto again = call("http_fetch_send", {{"rid", get.value()}});
  EXPECT_FALSE(again.ok());

  const auto noContent = create(server_.origin() + "/v1/no-content");
  ASSERT_TRUE(noContent.ok());
  std::this_thread::sleep_for(200ms);
  const auto empty = call("http_fetch_send", {{"rid", noContent.value()}});
  ASSERT_TRUE(empty.ok()) << empty.error().message;
  EXPECT_EQ(empty.value()["status"], 204);

  const auto post = create(server_.origin() + "/v1/echo", "POST", Json::array(), base64Encode("a=1"));
  ASSERT_TRUE(post.ok());
  // Gives a POST that was sent too early the time to arrive, so that the zero below means
  // something.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(posts_, 0);
  const auto posted = call("http_fetch_send", {{"rid", post.value()}});
  ASSERT_TRUE(posted.ok()) << posted.error().message;
  EXPECT_EQ(posts_, 1);
  EXPECT_EQ(readAll(posted.value()["bodyRid"].get<std::uint64_t>()).value(), "a=1");
}

TEST_F(ForwardingTest, AGetThatFailedBeforeItsSendFailsTheSend) {
  startHost(TlsTestServer::unrelatedAuthorityPem());
  const auto rid = create(server_.origin() + "/v1/hello");
  ASSERT_TRUE(rid.ok());
  // The failure has to be there before the send asks for it; otherwise this would test an ordinary
  // failing send.
  std::this_thread::sleep_for(300ms);
  const auto sent = call("http_fetch_send", {{"rid", rid.value()}});
  ASSERT_FALSE(sent.ok());
  EXPECT_NE(sent.error().message.find("network error"), std::string::npos) << sent.error().message;
  const auto again = call("http_fetch_send", {{"rid", rid.value()}});
  ASSERT_FALSE(again.ok());
  // The stored failure is handed out once. After that the handle is gone, just as after a
  // successful send.
  EXPECT_EQ(again.error().message, "unknown request handle");
}

TEST_F(ForwardingTest, TransportFailuresCarryTheClientsErrorText) {
  startHost(TlsTestServer::unrelatedAuthorityPem());  // the server's authority is not trusted
  const auto untrusted = fetch("/v1/hello");
  ASSERT_FALSE(untrusted.ok());
  EXPECT_NE(untrusted.error().message.find("network error"), std::string::npos) << untrusted.error().message;
  // The handshake fails before any HTTP is spoken, so the route is not reached.
  EXPECT_EQ(hits_, 0);
}

}  // namespace
}  // namespace vorlane::services

namespace vorlane::services {
namespace {

// --- Created and sent in one call; bodies as bytes through their paths ---------------------

TEST_F(ForwardingTest, ASmallGetIsOneCallWithItsBodyAndEndMarkerInline) {
  startHost();
  // The sizes are the edges of the inline form: nothing at all, and 65536 bytes, the largest body
  // tested that still comes inline. One byte more goes through a path, as the test of large
  // replies shows.
  for (const auto& [path, body] : std::vector<std::pair<std::string, std::string>>{
           {"/v1/hello?x=1", "hello from /v1/hello"},
           {"/v1/big?size=0", ""},
           {"/v1/big?size=65536", pattern(65536)},
       }) {
    const auto answer = fetchAtOnce(path);
    ASSERT_TRUE(answer.ok()) << path << ": " << answer.error().message;
    EXPECT_EQ(answer.value()["status"], 200) << path;
    const auto inlined = inlineBody(answer.value());
    ASSERT_TRUE(inlined.ok()) << path << ": " << inlined.error().message;
    EXPECT_TRUE(inlined.value() == body) << path;
    EXPECT_FALSE(answer.value().contains("bodyPath")) << path;
    // Nothing is left on the host to read or free.
    EXPECT_FALSE(call("http_fetch_read_body", {{"rid", answer.value()["bodyRid"]}}).ok()) << path;
  }
  const auto headers = fetchAtOnce("/v1/hello");
  ASSERT_TRUE(headers.ok());
  EXPECT_EQ(header(headers.value(), "X-Test"), "yes");
}

TEST_F(ForwardingTest, HundredSmallGetsAtOnceAllComplete) {
  startHost();
  constexpr int kCount = 100;
  std::vector<std::future<Result<Json>>> answers;
  for (int i = 0; i < kCount; ++i) {
    // Every exchange gets a ticket of its own, 1000 to 1099, since all of them are pending
    // together and a ticket has to name one of them.
    answers.push_back(callAsync("http_fetch", {{"method", "GET"},
                                               {"url", server_.origin() + "/v1/echo?n=" + std::to_string(i)},
                                               {"headers", Json::array()},
                                               {"body", nullptr},
                                               {"send", true},
                                               {"ticket", 1000u + i}}));
  }
  for (int i = 0; i < kCount; ++i) {
    const auto answer = settle(answers[i]);
    ASSERT_TRUE(answer.ok()) << i << ": " << answer.error().message;
    EXPECT_EQ(inlineBody(answer.value()).value(), "GET " + std::to_string(i));
  }
}

TEST_F(ForwardingTest, ALargeReplyComesThroughItsPathWholeAndInOrder) {
  startHost();
  // The first size is one byte past the largest inline body, the second is 10 MiB, which takes
  // many pieces.
  for (const std::size_t size : {std::size_t{65537}, std::size_t{10} << 20}) {
    const auto answer = fetchAtOnce("/v1/big?size=" + std::to_string(size));
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_FALSE(answer.value().contains("body"));
    const auto token = tokenOf(answer.value());
    ASSERT_FALSE(token.empty()) << answer.value().dump();
    const auto body = readThroughPath(token);
    ASSERT_TRUE(body.ok()) << body.error().message;
    ASSERT_EQ(body.value().size(), size);
    EXPECT_TRUE(body.value() == pattern(size));
    // The token was good for one read; the body is freed at its end.
    EXPECT_EQ(paths().takeReply(token).error().kind, ErrorKind::not_found);
    EXPECT_FALSE(call("http_fetch_read_body", {{"rid", answer.value()["bodyRid"]}}).ok());
  }
}

TEST_F(ForwardingTest, AnEmptyReplyThroughItsPathEndsAtOnce) {
  startHost();
  const auto rid = create(server_.origin() + "/v1/big?size=0");
  ASSERT_TRUE(rid.ok());
  const auto head = call("http_fetch_send", {{"rid", rid.value()}});  // not inline: the path carries it
  ASSERT_TRUE(head.ok()) << head.error().message;
  const auto body = readThroughPath(tokenOf(head.value()));
  ASSERT_TRUE(body.ok()) << body.error().message;
  EXPECT_EQ(body.value(), "");
}

// The head and each piece reach the reader while the server still holds the rest back.
TEST_F(ForwardingTest, AReplyWhosePiecesArriveSlowlyIsPassedOnPieceByPiece) {
  startHost();
  constexpr int kPieces = 5;
  constexpr std::size_t kPiece = 100 * 1024;
  // Allows the first piece only. The server then blocks before the second one until the test has
  // read all of the first.
  paced_.allow(1);
  const auto answer =
      fetchAtOnce("/v1/paced?count=" + std::to_string(kPieces) + "&size=" + std::to_string(kPiece));
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  const auto bodyRid = paths().takeReply(tokenOf(answer.value()));
  ASSERT_TRUE(bodyRid.ok());
  std::string body;
  for (int i = 1; i <= kPieces; ++i) {
    // One piece of the server may reach the reader in several reads, so the loop goes on until the
    // bytes add up. The total must then match exactly, because nothing beyond it was allowed yet.
    // In the last round allow(6) releases the end of the reply, not a sixth piece.
    while (body.size() < i * kPiece) {
      auto piece = readReply(bodyRid.value());
      ASSERT_TRUE(piece.ok()) << piece.error().message;
      ASSERT_FALSE(piece.value().end) << "ended after " << body.size() << " bytes";
      body += piece.value().bytes;
    }
    EXPECT_EQ(body.size(), i * kPiece);
    paced_.allow(i + 1);
  }
  const auto end = readReply(bodyRid.value());
  ASSERT_TRUE(end.ok()) << end.error().message;
  EXPECT_TRUE(end.value().end);
  EXPECT_TRUE(body == pattern(kPieces * kPiece));
}

TEST_F(ForwardingTest, AReplyDroppedMidStreamStopsAndIsFreed) {
  startHost();
  paced_.allow(1);
  const auto answer = fetchAtOnce("/v1/paced?count=4&size=100000");
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  const auto bodyRid = paths().takeReply(tokenOf(answer.value()));
  ASSERT_TRUE(bodyRid.ok());
  // Takes what has arrived, so that the stream is known to be running before it is dropped.
  ASSERT_TRUE(readReply(bodyRid.value()).ok());
  // A read waits for the next piece when the reader goes: it ends, and so does the exchange.
  std::promise<Result<BodyPiece>> waiting;
  auto waited = waiting.get_future();
  paths().readReply(bodyRid.value(),
                    [&waiting](Result<BodyPiece> piece) { waiting.set_value(std::move(piece)); });
  paths().dropReply(bodyRid.value());
  ASSERT_EQ(waited.wait_for(30s), std::future_status::ready);
  const auto cut = waited.get();
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().message, "Request cancelled");
  EXPECT_FALSE(readReply(bodyRid.value()).ok());
  // The path and the bridge share one handle, so dropping the reply on one side ends it on the
  // other as well.
  EXPECT_FALSE(call("http_fetch_read_body", {{"rid", bodyRid.value()}}).ok());
  // Wakes the route that still waits for its second piece; its reply has no reader any more.
  paced_.stop();
  EXPECT_TRUE(fetch("/v1/hello").ok());
}

TEST_F(ForwardingTest, CancelBodyStopsAPathReadMidStream) {
  startHost();
  paced_.allow(1);
  const auto answer = fetchAtOnce("/v1/paced?count=4&size=100000");
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  const auto bodyRid = paths().takeReply(tokenOf(answer.value()));
  ASSERT_TRUE(bodyRid.ok());
  ASSERT_TRUE(readReply(bodyRid.value()).ok());
  std::promise<Result<BodyPiece>> waiting;
  auto waited = waiting.get_future();
  paths().readReply(bodyRid.value(),
                    [&waiting](Result<BodyPiece> piece) { waiting.set_value(std::move(piece)); });
  // The same handle is cancelled through the command this time, as the page would do it while the
  // shell's stream is still reading.
  ASSERT_TRUE(call("http_fetch_cancel_body", {{"rid", bodyRid.value()}}).ok());
  ASSERT_EQ(waited.wait_for(30s), std::future_status::ready);
  EXPECT_FALSE(waited.get().ok());
  EXPECT_FALSE(readReply(bodyRid.value()).ok());
}

// The path's reader sees the failure; the page then reads its text once through the bridge.
TEST_F(ForwardingTest, AFailedReplyFailsItsPathAndKeepsTheErrorForTheBridge) {
  startHost();
  const auto answer = fetchAtOnce("/v1/broken");
  // The head arrived whole, so the call itself succeeds and the break shows only when the body is
  // read.
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  const auto token = tokenOf(answer.value());
  ASSERT_FALSE(token.empty()) << answer.value().dump();
  const auto body = readThroughPath(token);
  ASSERT_FALSE(body.ok());
  EXPECT_NE(body.error().message.find("network error"), std::string::npos) << body.error().message;
  paths().dropReply(answer.value()["bodyRid"].get<std::uint64_t>());  // the stream closes after its failure
  const auto again = call("http_fetch_read_body", {{"rid", answer.value()["bodyRid"]}});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message, body.error().message);
  EXPECT_FALSE(call("http_fetch_read_body", {{"rid", answer.value()["bodyRid"]}}).ok());
}

TEST_F(ForwardingTest, UploadsThroughThePathArriveWhole) {
  startHost();
  // Size 0 skips the write loop, so the upload is finished without a single write. 70000 fits in
  // one write, and 10 MiB takes 40 writes of 256 KiB.
  for (const std::size_t size : {std::size_t{0}, std::size_t{70000}, std::size_t{10} << 20}) {
    SCOPED_TRACE(size);
    const auto upload = createUpload("/v1/echo", size);
    ASSERT_TRUE(upload.ok()) << upload.error().message;
    const auto [rid, token] = upload.value();
    // Started without waiting, because the answer cannot come before the body has been delivered
    // below. Waiting here would block until the time limit.
    auto sending = callAsync("http_fetch_send", {{"rid", rid}, {"inline", true}});
    const auto taken = paths().takeUpload(token);
    ASSERT_TRUE(taken.ok());
    EXPECT_EQ(taken.value(), rid);
    const std::string bytes = pattern(size);
    for (std::size_t offset = 0; offset < size; offset += 256 * 1024) {
      const auto accepted = write(rid, bytes.substr(offset, 256 * 1024));
      ASSERT_TRUE(accepted.ok()) << accepted.error().message;
    }
    ASSERT_TRUE(paths().finishUpload(rid).ok());
    paths().dropUpload(rid);  // the stream goes once all is in: the exchange goes on
    const auto head = settle(sending);
    ASSERT_TRUE(head.ok()) << head.error().message;
    EXPECT_EQ(header(head.value(), "X-Custom"), "up");
    const auto echoed =
        head.value().contains("body") ? inlineBody(head.value()) : readThroughPath(tokenOf(head.value()));
    ASSERT_TRUE(echoed.ok()) << echoed.error().message;
    ASSERT_EQ(echoed.value().size(), size);
    EXPECT_TRUE(echoed.value() == bytes);
    // The path was good for one upload.
    EXPECT_EQ(paths().takeUpload(token).error().kind, ErrorKind::not_found);
  }
}

TEST_F(ForwardingTest, AnUploadCancelledMidStreamEndsItsSendAndTakesNoMore) {
  startHost();
  constexpr std::size_t kSize = 8 << 20;
  const auto upload = createUpload("/v1/echo", kSize);
  ASSERT_TRUE(upload.ok()) << upload.error().message;
  const auto [rid, token] = upload.value();
  auto sending = callAsync("http_fetch_send", {{"rid", rid}, {"inline", true}});
  ASSERT_TRUE(paths().takeUpload(token).ok());
  // One of the eight announced mebibytes is accepted first, so the cancel hits an upload that is
  // really under way.
  ASSERT_TRUE(write(rid, pattern(1 << 20)).ok());
  ASSERT_TRUE(call("http_fetch_cancel", {{"rid", rid}}).ok());
  const auto sent = settle(sending);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().message, "Request cancelled");
  EXPECT_FALSE(write(rid, pattern(1 << 20)).ok());
  EXPECT_FALSE(paths().finishUpload(rid).ok());
  EXPECT_EQ(posts_, 0);
  EXPECT_TRUE(fetch("/v1/hello").ok());
}

TEST_F(ForwardingTest, AnUploadWhoseReaderWentAwayEndsTheExchange) {
  startHost();
  const auto upload = createUpload("/v1/echo", 1 << 20);
  ASSERT_TRUE(upload.ok()) << upload.error().message;
  const auto [rid, token] = upload.value();
  auto sending = callAsync("http_fetch_send", {{"rid", rid}});
  ASSERT_TRUE(paths().takeUpload(token).ok());
  ASSERT_TRUE(write(rid, pattern(1000)).ok());
  // Dropped without finishUpload and with 1000 of 1048576 bytes delivered. The host has to end the
  // exchange, since the server would otherwise wait for the rest. A drop after finishUpload, as in
  // the test of whole uploads, leaves the exchange running.
  paths().dropUpload(rid);
  const auto sent = settle(sending);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().message, "Request cancelled");
  EXPECT_EQ(posts_, 0);
}

TEST_F(ForwardingTest, UploadPathsRefuseUsedTokensOtherKindsAndWrongSizes) {
  startHost();
  const auto upload = createUpload("/v1/echo", 10);
  ASSERT_TRUE(upload.ok()) << upload.error().message;
  const auto [rid, token] = upload.value();
  EXPECT_FALSE(paths().takeReply(token).ok());  // an upload token reads no reply
  ASSERT_TRUE(paths().takeUpload(token).ok());
  EXPECT_FALSE(paths().takeUpload(token).ok());
  EXPECT_FALSE(paths().takeUpload(std::string(32, '0')).ok());
  // The refused write does not count towards the size: the 4 bytes after it are accepted, and the
  // upload then stands at 4 of 10.
  EXPECT_FALSE(write(rid, pattern(11)).ok());  // longer than its size
  ASSERT_TRUE(write(rid, pattern(4)).ok());
  EXPECT_FALSE(paths().finishUpload(rid).ok());  // shorter
  ASSERT_TRUE(call("http_fetch_cancel", {{"rid", rid}}).ok());

  // A body given inline and a size for the path at once is refused.
  const auto both = call("http_fetch", {{"method", "POST"},
                                        {"url", server_.origin() + "/v1/echo"},
                                        {"headers", Json::array()},
                                        {"body", base64Encode("x")},
                                        {"bodySize", 1u}});
  EXPECT_FALSE(both.ok());
  EXPECT_EQ(posts_, 0);
}

TEST_F(ForwardingTest, AOneCallExchangeIsCancelledByItsTicket) {
  startHost();
  auto sending = callAsync("http_fetch", {{"method", "GET"},
                                          {"url", server_.origin() + "/v1/slow"},
                                          {"headers", Json::array()},
                                          {"body", nullptr},
                                          {"send", true},
                                          {"ticket", 77u}});
  gate_.waitEntered();
  // No answer has come yet, so the page has no handle to cancel by. The ticket it chose itself is
  // enough.
  ASSERT_TRUE(call("http_fetch_cancel", {{"ticket", 77u}}).ok());
  const auto sent = settle(sending);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().message, "Request cancelled");
  EXPECT_TRUE(call("http_fetch_cancel", {{"ticket", 77u}}).ok());  // after its end: nothing happens
  gate_.release();
  EXPECT_TRUE(fetch("/v1/hello").ok());
}

}  // namespace
}  // namespace vorlane::services
