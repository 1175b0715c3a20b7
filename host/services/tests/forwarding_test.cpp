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
  std::string out(size, '\0');
  std::uint32_t state = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 16777619u ^ static_cast<std::uint32_t>(i);
    out[i] = static_cast<char>(state >> 24);
  }
  return out;
}

std::string headerOr(const httplib::Request& request, const char* name) {
  return request.has_header(name) ? request.get_header_value(name) : "<none>";
}

// One slow route the test releases when it is done with it.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;

  void enterAndWait() {
    std::unique_lock lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait_for(lock, 30s, [&] { return open; });
  }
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

class ForwardingTest : public ::testing::Test {
 protected:
  ForwardingTest()
      : server_([this](httplib::Server& s) { addRoutes(s); }),
        appData_(std::filesystem::temp_directory_path() /
                 ("vorlane-forwarding-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {}

  void SetUp() override { std::filesystem::remove_all(appData_); }

  void TearDown() override {
    gate_.release();
    table_.reset();
    std::filesystem::remove_all(appData_);
  }

  std::filesystem::path cookieFile() const { return appData_ / "com.vorlane.desktop" / ".cookies"; }

  // (Re)starts the host side, as a new run of the app would.
  void startHost(std::string extraCa = TlsTestServer::authorityPem()) {
    table_.reset();
    table_ = std::make_unique<CommandTable>();
    registerForwardCommands(*table_, std::make_shared<Forwarder>(ForwarderOptions{
                                         .serviceOrigin = server_.origin(),
                                         .extraCaPem = std::move(extraCa),
                                         .cookieFile = cookieFile(),
                                     }));
  }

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

  static Result<Json> settle(std::future<Result<Json>>& future) {
    if (future.wait_for(60s) != std::future_status::ready) return makeError(ErrorKind::platform, "no answer");
    return future.get();
  }

  Result<Json> call(const std::string& command, const Json& args) {
    auto future = callAsync(command, args);
    return settle(future);
  }

  Result<std::uint64_t> create(const std::string& url, const std::string& method = "GET",
                               const Json& headers = Json::array(), const Json& body = nullptr) {
    const auto rid =
        call("http_fetch", {{"method", method}, {"url", url}, {"headers", headers}, {"body", body}});
    if (!rid) return rid.error();
    return rid.value().get<std::uint64_t>();
  }

  // Reads a body to its end marker; every piece but the last ends in 0.
  Result<std::string> readAll(std::uint64_t bodyRid) {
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
      body.append(*bytes, 0, bytes->size() - 1);
    }
  }

  struct Exchange {
    Json head;
    std::string body;
  };

  Result<Exchange> fetch(const std::string& path, const std::string& method = "GET",
                         const Json& headers = Json::array(), const Json& body = nullptr) {
    const auto rid = create(server_.origin() + path, method, headers, body);
    if (!rid) return rid.error();
    const auto head = call("http_fetch_send", {{"rid", rid.value()}});
    if (!head) return head.error();
    const auto status = head.value()["status"].get<int>();
    if (status == 204 || status == 304) return Exchange{head.value(), {}};
    auto content = readAll(head.value()["bodyRid"].get<std::uint64_t>());
    if (!content) return content.error();
    return Exchange{head.value(), std::move(content.value())};
  }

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

  void addRoutes(httplib::Server& s) {
    s.Get("/v1/hello", [this](const httplib::Request& request, httplib::Response& response) {
      ++hits_;
      response.set_header("X-Test", "yes");
      response.set_content("hello from " + request.path, "text/plain");
    });
    s.Get("/v1/agent", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(headerOr(request, "User-Agent"), "text/plain");
    });
    s.Post("/v1/echo", [this](const httplib::Request& request, httplib::Response& response) {
      ++posts_;
      response.set_header("X-Content-Type", headerOr(request, "Content-Type"));
      response.set_header("X-Custom", headerOr(request, "X-Custom"));
      response.set_content(request.body, "application/octet-stream");
    });
    s.Get("/v1/echo", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content("GET " + request.get_param_value("n"), "text/plain");
    });
    s.Get("/v1/set-cookie", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Set-Cookie", "sid=abc123; Path=/; Secure; HttpOnly; Max-Age=3600");
      response.set_content("{}", "application/json");
    });
    s.Get("/v1/set-odd-cookie", [](const httplib::Request&, httplib::Response& response) {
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
      auto data = std::make_shared<std::string>(pattern(size));
      response.set_content_provider(size, "application/octet-stream",
                                    [data](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      sink.write(data->data() + offset,
                                                 std::min<std::size_t>(length, 64 * 1024));
                                      return true;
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
      response.set_redirect("https://localhost:" + std::to_string(server_.port()) + "/v1/hello", 302);
    });
    s.Post("/v1/redirect-303", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/v1/echo?n=after-303", 303);
    });
  }

  static inline std::atomic<int> counter_{0};
  Gate gate_;
  std::atomic<int> hits_{0};
  std::atomic<int> posts_{0};
  TlsTestServer server_;
  std::filesystem::path appData_;
  std::unique_ptr<CommandTable> table_;
};

TEST_F(ForwardingTest, GetInScopeCarriesStatusHeadersBodyAndUserAgent) {
  startHost();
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
  EXPECT_EQ(agent.value().body.rfind("vorlane-http/", 0), 0u);
  EXPECT_NE(agent.value().body.find(" libcurl/"), std::string::npos);
}

TEST_F(ForwardingTest, UrlsOutsideTheScopeAreRefusedBeforeAnythingIsSent) {
  startHost();
  const auto port = std::to_string(server_.port());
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
  EXPECT_EQ(hits_, 0);
}

TEST_F(ForwardingTest, MalformedArgumentsAreRefused) {
  startHost();
  const auto url = server_.origin() + "/v1/echo";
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
    EXPECT_NE(refused.error().message.find(name), std::string::npos) << refused.error().message;
  }
  const auto trace = create(server_.origin() + "/v1/hello", "TRACE");
  ASSERT_FALSE(trace.ok());
  EXPECT_EQ(hits_, 0);

  // The same body without the forged header goes through whole.
  const auto echoed = fetch("/v1/echo", "POST", Json::array(), base64Encode(smuggled));
  ASSERT_TRUE(echoed.ok()) << echoed.error().message;
  EXPECT_EQ(echoed.value().body, smuggled);
  EXPECT_EQ(hits_, 0);
}

TEST_F(ForwardingTest, PostBodyAndHeadersArriveUnchanged) {
  startHost();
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
    std::filesystem::remove_all(appData_);
    startHost();
    // A reply carries at most 40 here; the client takes no more than 50 from one reply.
    for (int first = 0; first < c.count; first += 40) {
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
      EXPECT_NE(header.find(c.name + std::to_string(c.count - 1) + "="), std::string::npos)
          << "restarted " << restarted;
    }
  }
}

TEST_F(ForwardingTest, CorruptOrMissingCookieFileGivesAnEmptyJar) {
  for (const std::string& content : {std::string("\x01\x02 not a cookie file \xff"), std::string()}) {
    std::filesystem::create_directories(cookieFile().parent_path());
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
  EXPECT_TRUE(head.value()["bodyRid"].is_number_unsigned());
  // The host is not left waiting on a body nobody reads.
  const auto after = fetch("/v1/hello");
  ASSERT_TRUE(after.ok()) << after.error().message;
}

TEST_F(ForwardingTest, SeveralMebibytesArriveInOrderAndComplete) {
  startHost();
  constexpr std::size_t kSize = 6 * 1024 * 1024 + 12345;
  const auto big = fetch("/v1/big?size=" + std::to_string(kSize));
  ASSERT_TRUE(big.ok()) << big.error().message;
  ASSERT_EQ(big.value().body.size(), kSize);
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
  gate_.waitEntered();
  const auto cancelled = call("http_fetch_cancel", {{"rid", rid.value()}});
  ASSERT_TRUE(cancelled.ok());
  const auto sent = settle(sending);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().message, "Request cancelled");
  EXPECT_TRUE(call("http_fetch_cancel", {{"rid", rid.value()}}).ok());  // twice is harmless
  gate_.release();
  EXPECT_TRUE(fetch("/v1/hello").ok());
}

TEST_F(ForwardingTest, CancelBodyStopsFurtherPieces) {
  startHost();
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

  const int before = hits_;
  const auto outside = fetch("/v1/redirect-out");
  ASSERT_TRUE(outside.ok()) << outside.error().message;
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
  std::this_thread::sleep_for(300ms);
  const auto sent = call("http_fetch_send", {{"rid", rid.value()}});
  ASSERT_FALSE(sent.ok());
  EXPECT_NE(sent.error().message.find("network error"), std::string::npos) << sent.error().message;
  const auto again = call("http_fetch_send", {{"rid", rid.value()}});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message, "unknown request handle");
}

TEST_F(ForwardingTest, TransportFailuresCarryTheClientsErrorText) {
  startHost(TlsTestServer::unrelatedAuthorityPem());  // the server's authority is not trusted
  const auto untrusted = fetch("/v1/hello");
  ASSERT_FALSE(untrusted.ok());
  EXPECT_NE(untrusted.error().message.find("network error"), std::string::npos) << untrusted.error().message;
  EXPECT_EQ(hits_, 0);
}

}  // namespace
}  // namespace vorlane::services
