// Hostile or careless clients: deep JSON, oversized and broken bodies, idle
// connections, cross-site posts to the dev endpoints and forged log lines.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include "service_fixture.hpp"

namespace vorlane::dev::testing {
namespace {

class HostileInput : public ServiceTest {};

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(HostileInput, DeepJsonIsRefusedAndTheServiceLivesOn) {
  const std::string path = "/v1/used_home/index";
  struct Case {
    std::string name;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"deep key", R"({"key":)" + nested(80000) + "}"},
      {"deep params", R"({"ra":1,"params":{"items_ids":)" + nested(80000) + "}}"},
      {"deep objects", R"({"ra":1,"params":)" +
                           [] {
                             std::string s;
                             for (int i = 0; i < 80000; ++i) s += R"({"a":)";
                             return s + "1" + std::string(80000, '}');
                           }() +
                           "}"},
      {"one level too deep", R"({"ra":1,"params":{"x":)" + nested(63) + "}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectFailure(postRaw(path, c.body, "application/json"), 400);
  }
  // 64 levels in all (the body, params, and 62 arrays) are still read.
  auto deepest = postRaw(path, R"({"ra":1,"params":{"x":)" + nested(62) + "}}", "application/json");
  EXPECT_EQ(deepest["code"], 0) << deepest;
  // Brackets inside texts are not nesting.
  auto quoted = postJson(path, {{"x", std::string(5000, '[')}});
  EXPECT_EQ(quoted["code"], 0) << quoted;

  auto [status, reply] = dev("POST", "/dev/qr/approve", json::parse("null"));
  EXPECT_EQ(status, 400);
  auto deepApprove = client()->Post("/dev/qr/approve", R"({"qr":)" + nested(80000) + "}", "application/json");
  ASSERT_TRUE(deepApprove);
  EXPECT_EQ(deepApprove->status, 400);
  EXPECT_EQ(get(path)["code"], 0);
}

TEST_F(HostileInput, FormsAsLongAsTheRoutesAcceptAreRead) {
  auto token = signIn("13800000001");
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "举";
  auto reply = postForm(
      "/v1/member_inform/inform_add",
      {{"reason", "spam"}, {"content_type", "item"}, {"content_id", "1001"}, {"content_text", text}}, token);
  EXPECT_EQ(reply["code"], 0) << reply;
  auto viaJson = postJson(
      "/v1/member_inform/inform_add",
      {{"reason", "spam"}, {"content_type", "item"}, {"content_id", "1002"}, {"content_text", text}}, token);
  EXPECT_EQ(viaJson["code"], 0) << viaJson;
}

TEST_F(HostileInput, RefusedBodiesAnswerTheFailureEnvelope) {
  const std::string path = "/v1/used_home/index";
  const std::string big(2 * 1024 * 1024, 'x');
  struct Case {
    std::string name;
    std::string body;
    std::string type;
    int code;
  };
  const std::vector<Case> cases = {
      {"form over its limit", "ra=1&x=" + big, "application/x-www-form-urlencoded", 413},
      {"JSON over its limit", R"({"ra":1,"params":{"x":")" + big + R"("}})", "application/json", 413},
      {"multipart over its limit",
       "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\n\r\n" +
           std::string(17 * 1024 * 1024, 'x') + "\r\n--b--\r\n",
       "multipart/form-data; boundary=b", 413},
      {"multipart without a boundary", "--b\r\n\r\n", "multipart/form-data", 400},
      {"multipart cut short", "--b\r\nContent-Disposition: form-data; name=\"ra\"\r\n\r\n1",
       "multipart/form-data; boundary=b", 400},
      {"multipart part without a name", "--b\r\nX: y\r\n\r\n1\r\n--b--\r\n",
       "multipart/form-data; boundary=b", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectFailure(postRaw(path, c.body, c.type), c.code);
  }
  EXPECT_EQ(get(path)["code"], 0);
}

TEST_F(HostileInput, QueriesOverTheRequestLineLimitAnswerTheFailureEnvelope) {
  const std::string path = "/v1/used_home/items_list";
  struct Case {
    std::string name;
    std::function<httplib::Result()> send;
  };
  const std::vector<Case> cases = {
      {"GET over 8 KiB",
       [&] { return client()->Get((path + "?keyword=" + std::string(9000, 'x')).c_str()); }},
      {"GET of 64 KiB",
       [&] { return client()->Get((path + "?keyword=" + std::string(65536, 'x')).c_str()); }},
      {"form post with a long query",
       [&] {
         return client()->Post((path + "?keyword=" + std::string(9000, 'x')).c_str(), "ra=1",
                               "application/x-www-form-urlencoded");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectFailure(parse(c.send()), 414);
  }
  // Under the limit the route reads the query and refuses the keyword itself.
  expectFailure(get(path, {{"keyword", std::string(8000, 'x')}}), 400);
  EXPECT_EQ(get(path)["code"], 0);
}

TEST_F(HostileInput, IdleConnectionsDoNotStarveARealRequest) {
  // Clients that were answered once and keep their connection open...
  std::vector<std::unique_ptr<httplib::SSLClient>> kept;
  for (int i = 0; i < 100; ++i) {
    auto cli = client();
    cli->set_keep_alive(true);
    cli->set_connection_timeout(5);
    cli->set_read_timeout(5);
    auto res = cli->Get("/dev/health");
    ASSERT_TRUE(res) << "client " << i << " was not answered";
    kept.push_back(std::move(cli));
  }
  // ...and connections that never say a word.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<int> idle;
  for (int i = 0; i < 100; ++i) {
    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    idle.push_back(sock);
  }
  auto started = std::chrono::steady_clock::now();
  auto cli = client();
  cli->set_connection_timeout(10);
  cli->set_read_timeout(10);
  auto res = cli->Get("/v1/used_home/index");
  auto waited = std::chrono::steady_clock::now() - started;
  for (int sock : idle) ::close(sock);
  ASSERT_TRUE(res);
  EXPECT_EQ(json::parse(res->body)["code"], 0);
  EXPECT_LT(waited, std::chrono::seconds(2));
  kept.clear();
}

TEST_F(HostileInput, DevEndpointsRefuseCrossSitePosts) {
  auto token = signIn("13800000001");
  ASSERT_EQ(postForm("/v1/member_favorites/favorites_add", {{"items_id", "1001"}}, token)["code"], 0);
  auto ticket = postForm("/v1/desktop_auth/create", {{"client", "windows"}});
  ASSERT_EQ(ticket["code"], 0) << ticket;
  auto qr = ticket["data"].value("qr_content", "");
  const std::string approve = json({{"qr", qr}, {"member_id", "2"}}).dump();
  const std::string self = "https://127.0.0.1:" + std::to_string(port_);

  struct Case {
    std::string name;
    std::string path;
    std::string body;
    std::string type;
    std::string origin;
    int status;
  };
  const std::vector<Case> refused = {
      {"reset as text", "/dev/reset", "{}", "text/plain", "", 415},
      {"reset as a form", "/dev/reset", "a=1", "application/x-www-form-urlencoded", "", 415},
      {"reset without a type", "/dev/reset", "", "", "", 415},
      {"reset from another site", "/dev/reset", "{}", "application/json", "https://evil.example", 403},
      {"reset from a page of the app's own", "/dev/reset", "{}", "application/json", "http://localhost:1420",
       403},
      {"reset from an opaque origin", "/dev/reset", "{}", "application/json", "null", 403},
      {"approval as text", "/dev/qr/approve", approve, "text/plain", "", 415},
      {"approval from another site", "/dev/qr/approve", approve, "application/json", "https://evil.example",
       403},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    httplib::Headers headers;
    if (!c.origin.empty()) headers.emplace("Origin", c.origin);
    auto res = c.type.empty() ? client()->Post(c.path.c_str(), headers)
                              : client()->Post(c.path.c_str(), headers, c.body, c.type.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << res->body;
    auto body = json::parse(res->body, nullptr, false);
    EXPECT_EQ(body.value("ok", true), false) << res->body;
  }
  auto favorites = postForm("/v1/member_favorites/favorites_check", {{"items_ids", "1001"}}, token);
  EXPECT_EQ(favorites["data"]["favorite_ids"], json::array({1001})) << "the database was reseeded";
  auto [status, pending] = dev("GET", "/dev/qr/pending");
  EXPECT_EQ(pending.size(), 1u) << "the ticket was approved";

  // The simulator page posts from the service's own origin.
  auto own =
      client()->Post("/dev/qr/approve", {{"Origin", self}}, approve, "application/json; charset=utf-8");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->status, 200) << own->body;
  auto reset = client()->Post("/dev/reset", "{}", "application/json");
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->status, 200) << reset->body;
}

class HostileLog : public ServiceTest {
 protected:
  void adjust(ServiceOptions& options) override { options.logRequests = true; }
};

TEST_F(HostileLog, ControlCharactersInRequestsCannotForgeLogLines) {
  ::testing::internal::CaptureStdout();
  client()->Get("/v1/used_home%0Asms:%20code%20111111%20for%2013800000001/index");
  client()->Get("/nowhere%0D%0Asms:%20code%20222222%20for%2013800000001");
  client()->Get("/img/x%0Asms:%20code%20333333%20for%2013800000001.jpg");
  client()->Post("/v1/member_inform/inform_add", "ra=1&reason=x%0Asms:+code+444444",
                 "application/x-www-form-urlencoded");
  auto out = ::testing::internal::GetCapturedStdout();
  std::istringstream lines(out);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_EQ(line.rfind("sms:", 0), std::string::npos) << line;
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
  }
  EXPECT_GE(count, 2) << out;
  EXPECT_NE(out.find("\\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace vorlane::dev::testing
