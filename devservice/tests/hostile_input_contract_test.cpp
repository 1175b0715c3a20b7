// Hostile or careless clients: deep JSON, oversized and broken bodies, idle
// connections, broken request lines, cross-site posts to the dev endpoints and forged log lines.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <functional>

#include "service_fixture.hpp"

namespace vorlane::dev::testing {
namespace {

class HostileInput : public ServiceTest {};

// nested(2) gives "[[]]". The result is well-formed JSON at any depth, so depth is the only ground
// for refusing it.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(HostileInput, DeepJsonIsRefusedAndTheServiceLivesOn) {
  const std::string path = "/v1/used_home/index";
  struct Case {
    std::string name;
    std::string body;
  };
  // The deep value sits in an envelope field, inside params and in objects instead of arrays, so
  // the limit has to hold wherever the nesting occurs. The last case is the exact edge: the body,
  // params and 63 arrays make 65 levels.
  const std::vector<Case> cases = {
      {"deep key", R"({"key":)" + nested(80000) + "}"},
      {"deep params", R"({"ra":1,"params":{"items_ids":)" + nested(80000) + "}}"},
      {"deep objects", R"({"ra":1,"params":)" +
                           [] {
                             // Two rounds would give {"a":{"a":1}}; here there are 80000, each
                             // opening matched by a closing brace.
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

  // A bare null is valid JSON but not an object. The /dev endpoints report failure through the
  // HTTP status, so that is what gets checked here instead of an envelope code.
  auto [status, reply] = dev("POST", "/dev/qr/approve", json::parse("null"));
  EXPECT_EQ(status, 400);
  auto deepApprove = client()->Post("/dev/qr/approve", R"({"qr":)" + nested(80000) + "}", "application/json");
  ASSERT_TRUE(deepApprove);
  EXPECT_EQ(deepApprove->status, 400);
  // The same path that refused the deep bodies must still answer normally.
  EXPECT_EQ(get(path)["code"], 0);
}

TEST_F(HostileInput, FormsAsLongAsTheRoutesAcceptAreRead) {
  auto token = signIn("13800000001");
  std::string text;
  // The character takes three bytes in UTF-8 and nine once percent-encoded, so 1000 of them fill
  // about 9000 bytes of a form. A form limit of 8 KiB would refuse a text the route itself
  // accepts.
  for (int i = 0; i < 1000; ++i) text += "举";
  auto reply = postForm(
      "/v1/member_inform/inform_add",
      {{"reason", "spam"}, {"content_type", "item"}, {"content_id", "1001"}, {"content_text", text}}, token);
  EXPECT_EQ(reply["code"], 0) << reply;
  // Reports a different item, 1002, so this request is not a repeat of the form post above.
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
  // Size and shape are told apart: a body over the limit for its type gets 413, a multipart body
  // that cannot be taken apart gets 400. The multipart size case uses 17 MiB where 2 MiB is enough
  // for forms and JSON.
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
  // 9000 characters exceed 8192 on their own, whatever the path adds. The form post has a tiny
  // body, so its refusal can only come from the request line.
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
    // parse needs a reply to read, so the service has to answer 414 with an envelope and not
    // simply drop the connection.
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
    // Without keep-alive the client would close its connection after the reply and nothing would
    // be held open.
    cli->set_keep_alive(true);
    cli->set_connection_timeout(5);
    // Short timeouts make a service that has run out of capacity show up as a failure naming the
    // client number, not as a long hang.
    cli->set_read_timeout(5);
    auto res = cli->Get("/dev/health");
    ASSERT_TRUE(res) << "client " << i << " was not answered";
    // Moving the client into the vector keeps its connection open past this loop, until kept is
    // cleared at the end of the test.
    kept.push_back(std::move(cli));
  }
  // ...and connections that never say a word.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<int> idle;
  // These are bare TCP connections on the TLS port: no handshake is ever begun, so the service is
  // left waiting for the first byte.
  for (int i = 0; i < 100; ++i) {
    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    idle.push_back(sock);
  }
  auto started = std::chrono::steady_clock::now();
  auto cli = client();
  // Well above the two seconds allowed below, so a slow answer is reported as a measured time and
  // not as a failed request.
  cli->set_connection_timeout(10);
  cli->set_read_timeout(10);
  auto res = cli->Get("/v1/used_home/index");
  auto waited = std::chrono::steady_clock::now() - started;
  // Closed after the time is taken, so the connections were held throughout, and before the
  // assertions, because a failing ASSERT leaves the test at once and would skip this.
  for (int sock : idle) ::close(sock);
  ASSERT_TRUE(res);
  EXPECT_EQ(json::parse(res->body)["code"], 0);
  EXPECT_LT(waited, std::chrono::seconds(2));
  kept.clear();
}

TEST_F(HostileInput, DevEndpointsRefuseCrossSitePosts) {
  auto token = signIn("13800000001");
  // The favorite and the pending ticket are the state the refused posts must leave alone; both are
  // looked at again after the loop.
  ASSERT_EQ(postForm("/v1/member_favorites/favorites_add", {{"items_id", "1001"}}, token)["code"], 0);
  auto ticket = postForm("/v1/desktop_auth/create", {{"client", "windows"}});
  ASSERT_EQ(ticket["code"], 0) << ticket;
  auto qr = ticket["data"].value("qr_content", "");
  // A complete, valid approval, so a refusal below can only be due to the content type or the
  // origin.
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
    // An empty type selects the overload that takes neither body nor content type; the other one
    // would always pass a type along.
    auto res = c.type.empty() ? client()->Post(c.path.c_str(), headers)
                              : client()->Post(c.path.c_str(), headers, c.body, c.type.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << res->body;
    auto body = json::parse(res->body, nullptr, false);
    // The fallback is true, so a body that lacks "ok" fails the check just as one that claims
    // success does.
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
  // Sent without an Origin, as a command-line client would, and accepted. It comes last because a
  // reset wipes the state the earlier checks depend on.
  auto reset = client()->Post("/dev/reset", "{}", "application/json");
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->status, 200) << reset->body;
}

// Whether `text` holds one whole reply: its head and as many body bytes as it announces.
bool holdsWholeReply(const std::string& text) {
  auto head = text.find("\r\n\r\n");
  if (head == std::string::npos) return false;
  auto length = text.find("Content-Length: ");
  // Skips the 16 characters of "Content-Length: ", and stoul stops at the line end. A missing
  // header gives npos, which is not below head, so the body counts as empty. With the blank line
  // at 100 and a length of 20, the reply is whole at 124 bytes.
  std::size_t body = length < head ? std::stoul(text.substr(length + 16)) : 0;
  return text.size() >= head + 4 + body;
}

// Each piece written as it is over one TLS connection, the next one once the service has answered
// the one before; then everything the service sends until it closes the connection (or stays
// silent for `patience` seconds).
std::string exchangeRaw(int port, const std::vector<std::string>& pieces, int patience = 15) {
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!ctx || SSL_CTX_load_verify_locations(ctx.get(), (std::string(kBuildTlsDir) + "/ca.pem").c_str(),
                                            nullptr) != 1) {
    // ADD_FAILURE and a return, because the ASSERT macros only work in functions that return void.
    ADD_FAILURE() << "no TLS context";
    return {};
  }
  int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // When the service stays silent this long, SSL_read returns an error, which ends the read loops
  // below. It is set before connecting, so it bounds the handshake too.
  timeval limit{patience, 0};
  ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
  std::string received;
  if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      SSL_set_fd(ssl.get(), sock) != 1 || SSL_connect(ssl.get()) != 1) {
    ADD_FAILURE() << "could not connect over TLS";
  } else {
    char buffer[4096];
    // Holds the last read result and starts positive so the loops can begin. Once it is zero or
    // less, the connection has ended or gone silent, and nothing more is written or read.
    int n = 1;
    for (std::size_t i = 0; i < pieces.size() && n > 0; ++i) {
      // A failed write leaves n positive, so the final loop still collects whatever the service
      // sent before it closed.
      if (SSL_write(ssl.get(), pieces[i].data(), static_cast<int>(pieces[i].size())) <= 0) break;
      // The last piece is not waited for here; the loop after this one reads its reply along with
      // anything else that follows.
      if (i + 1 == pieces.size()) break;
      std::string reply;
      // One read may return only part of a reply, so reading goes on until the announced length
      // has arrived. Checking that first avoids blocking on a connection that has nothing more to
      // send.
      while (!holdsWholeReply(reply) && (n = SSL_read(ssl.get(), buffer, sizeof buffer)) > 0)
        reply.append(buffer, static_cast<std::size_t>(n));
      received += reply;
    }
    while (n > 0 && (n = SSL_read(ssl.get(), buffer, sizeof buffer)) > 0)
      received.append(buffer, static_cast<std::size_t>(n));
  }
  // Freed explicitly while its socket is still open; left to the unique_ptr, that would happen
  // after the close. SSL_free does not close a descriptor given through SSL_set_fd, so the socket
  // is closed separately.
  ssl.reset();
  ::close(sock);
  return received;
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  // Moves on by one character, so overlapping matches count too: "aa" is found twice in "aaa".
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

TEST_F(HostileInput, ABrokenRequestLineIsAnsweredOnceAndEndsTheConnection) {
  // Several header lines follow each broken request line. If the service went on to read them as
  // new request lines, they would draw extra replies, which the count below catches.
  const std::string headers = "Host: 127.0.0.1\r\nDepth: 1\r\nAccept: application/json\r\nX-Note: a\r\n\r\n";
  const std::string next = "GET /v1/used_home/index HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  struct Case {
    std::string name;
    std::string request;
    int status;
  };
  // A method the service does not know gets 501, and method names are case-sensitive, so "get" is
  // among them. A bad version or an overlong header line gets 400. The HEAD case goes through the
  // same body check as the others, so its error must carry an envelope too.
  const std::vector<Case> cases = {
      {"unknown method", "PROPFIND /v1/used_home/index HTTP/1.1\r\n" + headers, 501},
      {"lower-case method", "get /v1/used_home/index HTTP/1.1\r\n" + headers, 501},
      {"unknown version", "GET /v1/used_home/index HTTP/9.9\r\n" + headers, 400},
      {"unknown version of a HEAD request", "HEAD /v1/used_home/index HTTP/2.0\r\n" + headers, 400},
      {"no version", "GET /v1/used_home/index\r\n" + headers, 400},
      {"header line over 8 KiB",
       "GET /v1/used_home/index HTTP/1.1\r\nX-Long: " + std::string(9000, 'a') + "\r\n" + headers, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The next request is sent once the broken one is answered, as a kept-alive client would.
    auto answer = exchangeRaw(port_, {c.request, next});
    // A second status line would mean that leftover headers or the follow-up request had been
    // answered on a connection that should be finished.
    EXPECT_EQ(countOf(answer, "HTTP/1.1 "), 1u) << answer;
    // rfind with position 0 can only match at the very start, so this tests for a prefix.
    EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << answer;
    auto body = answer.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos) << answer;
    expectFailure(json::parse(answer.substr(body + 4), nullptr, false), c.status);
  }
  // A well-formed request on a kept-alive connection is still answered, and so is the next.
  auto kept = exchangeRaw(
      port_, {next, "GET /v1/used_home/index HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"});
  EXPECT_EQ(countOf(kept, "HTTP/1.1 200 "), 2u) << kept;
}

TEST_F(HostileInput, TextFieldsRefuseBrokenUtf8AndInnerNulInEveryEncoding) {
  const std::string path = "/v1/used_home/items_list";
  const std::string nul("a\0b", 3);
  // In order: an inner NUL, two bytes UTF-8 never uses, a Latin-1 é that starts a sequence nothing
  // completes, an encoded surrogate (U+D800), and an overlong two-byte form of "/". The last two
  // follow the lead-and-continuation pattern, so checking that pattern alone would let them
  // through.
  const std::vector<std::string> refused = {nul, "\xff\xfe", "caf\xe9", "\xed\xa0\x80", "\xc0\xaf"};
  for (const auto& keyword : refused) {
    // PrintToString escapes the raw bytes, which keeps the trace readable.
    SCOPED_TRACE(::testing::PrintToString(keyword));
    expectFailure(get(path, {{"keyword", keyword}}), 400);
    expectFailure(postForm(path, {{"keyword", keyword}}), 400);
    expectFailure(postForm(path, {{"keyword", keyword}}, "", true), 400);
    httplib::MultipartFormDataItems parts = {{"ra", "1", "", ""}, {"keyword", keyword, "", ""}};
    expectFailure(parse(client()->Post(path.c_str(), parts)), 400);
  }
  // JSON carries no broken UTF-8, but an escaped NUL decodes into the text.
  expectFailure(postRaw(path, R"({"ra":1,"params":{"keyword":"a\u0000b"}})", "application/json"), 400);
  // Valid multi-byte text and an empty keyword must pass, so the check cannot simply refuse
  // everything outside ASCII.
  for (const auto& keyword : {"手机", "휴대폰", ""}) {
    SCOPED_TRACE(keyword);
    EXPECT_EQ(get(path, {{"keyword", keyword}})["code"], 0);
  }
}

class HostileLog : public ServiceTest {
 protected:
  // Request logging is switched on for this suite because its test reads what the service prints.
  void adjust(ServiceOptions& options) override { options.logRequests = true; }
};

TEST_F(HostileLog, ControlCharactersInRequestsCannotForgeLogLines) {
  ::testing::internal::CaptureStdout();
  // %0A decodes to a newline, so a path logged as decoded would start a fresh line reading like a
  // genuine "sms:" entry. The requests try a module name, an unknown path with CR LF, an image
  // path and a form field, each with its own code, so a failing line shows which one got through.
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
    // Looks only at the start of the line: the text may appear within an entry, but must not begin
    // one.
    EXPECT_EQ(line.rfind("sms:", 0), std::string::npos) << line;
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
  }
  // Without this, an empty log would pass the loop unchecked.
  EXPECT_GE(count, 2) << out;
  // Looks for a backslash followed by n, which shows the newline was written in escaped form and
  // not silently dropped.
  EXPECT_NE(out.find("\\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace vorlane::dev::testing
