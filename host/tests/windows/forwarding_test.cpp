// Forwarding on WinHTTP against the dev service over TLS on localhost, through the same JSON the
// page sends, with the dev build's trust: the dev service's authority and nothing else.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "base64.hpp"
#include "embedded.hpp"
#include "forward_commands.hpp"

namespace vorlane::services {
namespace {

using namespace std::chrono_literals;

// Deterministic bytes that the tests expect from /dev/http/bytes. Each state mixes the previous
// state with the index, so a lost, repeated or swapped stretch breaks the comparison, and the size
// never enters it, so pattern(1000) is the start of pattern(10485760). Arithmetic is unsigned and
// wraps at 32 bits: for i = 0 the state becomes 0x050C5D1F, and its top byte makes out[0] 0x05.
std::string pattern(std::size_t size) {
  std::string out(size, '\0');
  std::uint32_t state = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 16777619u ^ static_cast<std::uint32_t>(i);
    out[i] = static_cast<char>(state >> 24);
  }
  return out;
}

class WindowsForwardingTest : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body, but TearDown still runs, with table_ null and
  // appData_ empty.
  void SetUp() override {
    const char* port = std::getenv("VORLANE_DEV_PORT");
    ASSERT_NE(port, nullptr) << "run under with-dev-service.sh";
    origin_ = std::string("https://localhost:") + port;
    // The process id keeps runs side by side apart. Ids are reused, so a folder left by an earlier
    // run is removed before the host starts; otherwise its cookies could turn up in a test that
    // expects none.
    appData_ = std::filesystem::temp_directory_path() /
               ("vorlane-forwarding-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::remove_all(appData_);
    startHost();
  }
  void TearDown() override {
    // The table goes first, so the commands are released before the folder with their cookie file
    // is deleted.
    table_.reset();
    std::filesystem::remove_all(appData_);
  }

  // (Re)starts the host side, as a new run of the app would.
  void startHost(std::string authority = std::string(embedded::extraCaPem())) {
    // The old table is gone before the new Forwarder is constructed, so a cookie that survives a
    // restart must have come from cookieFile and not from memory.
    table_.reset();
    table_ = std::make_unique<CommandTable>();
    // origin_ serves as the allowed scope here and as the prefix of the URLs that create() builds.
    // The fixture never creates the cookie file's folders, so keeping a cookie over a restart also
    // depends on the forwarder making them.
    registerForwardCommands(*table_, std::make_shared<Forwarder>(ForwarderOptions{
                                         .serviceOrigin = origin_,
                                         .extraCaPem = std::move(authority),
                                         .cookieFile = appData_ / "com.vorlane.desktop" / ".cookies",
                                     }));
  }

  // Starts a command without waiting, for tests that must act while it is still running. The
  // callback shares ownership of the promise, so it can answer after this method has returned, or
  // even after settle() has given up. `command` must be a registered one, since the result of find
  // is used directly.
  std::future<Result<Json>> callAsync(const std::string& command, const Json& args) {
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto future = promise->get_future();
    (*table_->find(command))(args, [promise](Result<Json> result) { promise->set_value(std::move(result)); });
    return future;
  }

  // Takes the answer out of the future, so it works once per future. The time limit turns a
  // command that never answers into an ordinary error instead of a hung test run.
  static Result<Json> settle(std::future<Result<Json>>& future) {
    if (future.wait_for(60s) != std::future_status::ready) return makeError(ErrorKind::platform, "no answer");
    return future.get();
  }

  Result<Json> call(const std::string& command, const Json& args) {
    auto future = callAsync(command, args);
    return settle(future);
  }

  // Only creates the request: nothing is sent until http_fetch_send is called with the returned
  // rid. Errors are passed on unchanged, so tests can check a refusal made at this stage.
  Result<std::uint64_t> create(const std::string& path, const std::string& method = "GET",
                               const Json& headers = Json::array(), const Json& body = nullptr) {
    const auto rid = call(
        "http_fetch", {{"method", method}, {"url", origin_ + path}, {"headers", headers}, {"body", body}});
    if (!rid) return rid.error();
    return rid.value().get<std::uint64_t>();
  }

  // Reads a body to its end marker; every piece but the last ends in 0.
  Result<std::string> readAll(std::uint64_t bodyRid, std::size_t* pieces = nullptr) {
    std::string body;
    for (;;) {
      const auto piece = call("http_fetch_read_body", {{"rid", bodyRid}});
      if (!piece) return piece.error();
      const auto bytes = base64Decode(piece.value().get<std::string>());
      // The emptiness check has to come before the back() calls below, which are undefined on an
      // empty string.
      if (!bytes || bytes->empty())
        return makeError(ErrorKind::platform, "piece is not base64 with a marker");
      // The end marker must stand alone in its piece. For example, "ab\0", "c\0" and "\x01" give
      // "abc" and add 2 to `pieces`, as the end piece is not counted.
      if (bytes->back() == '\x01') {
        if (bytes->size() != 1) return makeError(ErrorKind::platform, "end piece carries bytes");
        return body;
      }
      if (bytes->back() != '\x00') return makeError(ErrorKind::platform, "bad marker byte");
      if (pieces) ++*pieces;
      body.append(*bytes, 0, bytes->size() - 1);
    }
  }

  struct Reply {
    Json head;
    std::string body;
  };

  // The whole exchange: create, send, then read the body to its end. An error at any stage is
  // returned as it is, so a refused request and a failed read look alike to the caller except for
  // their message and kind.
  Result<Reply> fetch(const std::string& path, const std::string& method = "GET",
                      const Json& headers = Json::array(), const Json& body = nullptr) {
    const auto rid = create(path, method, headers, body);
    if (!rid) return rid.error();
    const auto head = call("http_fetch_send", {{"rid", rid.value()}});
    if (!head) return head.error();
    // A 204 has no body, so it must return before bodyRid is used. Other statuses, a redirect
    // handed to the page included, are read to the end.
    if (head.value()["status"] == 204) return Reply{head.value(), {}};
    auto content = readAll(head.value()["bodyRid"].get<std::uint64_t>());
    if (!content) return content.error();
    return Reply{head.value(), std::move(content.value())};
  }

  // `body` is null or already base64, the form in which the bridge takes it. A method that returns
  // a value cannot use ASSERT, so a failed fetch is recorded as a test failure here and the caller
  // gets a null Json.
  Json echo(const std::string& method = "GET", const Json& body = nullptr) {
    const auto reply =
        fetch("/dev/http/echo", method, Json::array({Json::array({"Content-Type", "text/plain"})}), body);
    EXPECT_TRUE(reply.ok()) << reply.error().message;
    return reply ? Json::parse(reply.value().body) : Json();
  }

  std::string origin_;
  std::filesystem::path appData_;
  std::unique_ptr<CommandTable> table_;
};

TEST_F(WindowsForwardingTest, AGetAndAPostWithABodyReachTheService) {
  const auto got = echo();
  EXPECT_EQ(got["method"], "GET");
  EXPECT_EQ(got["userAgent"], Forwarder::userAgent());
  // Multi-byte characters and some length show that the body arrives byte for byte, with neither
  // the base64 step nor the sending changing or cutting it.
  const std::string text = "沃岚 안녕 " + std::string(3000, 'x');
  const auto posted = echo("POST", base64Encode(text));
  EXPECT_EQ(posted["method"], "POST");
  EXPECT_EQ(posted["body"], text);
  EXPECT_EQ(posted["contentType"], "text/plain");

  const auto head = fetch("/dev/health");
  ASSERT_TRUE(head.ok()) << head.error().message;
  EXPECT_EQ(head.value().head["status"], 200);
  EXPECT_EQ(head.value().head["statusText"], "OK");
  EXPECT_EQ(head.value().head["url"], origin_ + "/dev/health");
}

TEST_F(WindowsForwardingTest, CookiesOfTheServiceGoWithTheNextRequestAndAfterARestart) {
  // Run before any cookie is set, to show that the later values come from the request below and
  // not from leftover state.
  EXPECT_EQ(echo()["cookie"], nullptr);
  ASSERT_TRUE(fetch("/dev/http/cookie?name=sid&value=abc123").ok());
  EXPECT_EQ(echo()["cookie"], "sid=abc123");
  startHost();
  EXPECT_EQ(echo()["cookie"], "sid=abc123");
  // Cookies set on a redirect's hop go with the next hop.
  const auto redirected = fetch("/dev/http/redirect?to=%2Fdev%2Fhttp%2Fecho");
  ASSERT_TRUE(redirected.ok()) << redirected.error().message;
  // The reported url is where the redirect ended, not the one asked for, and the stored cookie
  // went with the follow-up request too.
  EXPECT_EQ(redirected.value().head["url"], origin_ + "/dev/http/echo");
  EXPECT_EQ(Json::parse(redirected.value().body)["cookie"], "sid=abc123");
}

TEST_F(WindowsForwardingTest, URLsOutsideTheScopeAndForbiddenHeadersAreRefusedBeforeSending) {
  for (const std::string url :
       {"https://127.0.0.1:1/v1/x", "https://example.com/v1/x", "http://localhost/v1/x"}) {
    const auto refused =
        call("http_fetch", {{"method", "GET"}, {"url", url}, {"headers", Json::array()}, {"body", nullptr}});
    ASSERT_FALSE(refused.ok()) << url;
    EXPECT_EQ(refused.error().message, "url not allowed on the configured scope");
  }
  for (const std::string name :
       {"Cookie", "Host", "Transfer-Encoding", "Sec-Fetch-Site", "Proxy-Authorization"}) {
    const auto refused = create("/dev/http/echo", "GET", Json::array({Json::array({name, "x"})}));
    ASSERT_FALSE(refused.ok()) << name;
    // The refusal comes from http_fetch itself, so a forbidden header never gets as far as a send.
    EXPECT_EQ(refused.error().kind, ErrorKind::refused) << name;
  }
  // A redirect off the origin is not followed: the page gets the redirect itself.
  const auto away = fetch("/dev/http/redirect?to=https%3A%2F%2Fexample.com%2F");
  ASSERT_TRUE(away.ok()) << away.error().message;
  // Leaving the origin is not an error: the fetch succeeds and carries the 302 as its status.
  EXPECT_EQ(away.value().head["status"], 302);
}

TEST_F(WindowsForwardingTest, CancelEndsAPendingSendAndCancelBodyStopsTheReading) {
  const auto slow = create("/dev/http/slow?ms=5000");
  ASSERT_TRUE(slow.ok());
  auto pending = callAsync("http_fetch_send", {{"rid", slow.value()}});
  // Gives the send time to be under way, so that the cancel meets a pending exchange and not one
  // that has yet to start.
  Sleep(300);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(call("http_fetch_cancel", {{"rid", slow.value()}}).ok());
  const auto sent = settle(pending);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().message, "Request cancelled");
  // Left alone, the service would answer about 4.7 s after this clock started (5000 ms less the
  // 300 ms slept), so ending within 3 s shows that the cancel did it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);

  const auto rid = create("/dev/http/bytes?size=10485760");
  ASSERT_TRUE(rid.ok());
  const auto head = call("http_fetch_send", {{"rid", rid.value()}});
  ASSERT_TRUE(head.ok()) << head.error().message;
  const auto bodyRid = head.value()["bodyRid"].get<std::uint64_t>();
  // One piece is read first, so the cancel lands in the middle of the body.
  ASSERT_TRUE(call("http_fetch_read_body", {{"rid", bodyRid}}).ok());
  ASSERT_TRUE(call("http_fetch_cancel_body", {{"rid", bodyRid}}).ok());
  const auto after = call("http_fetch_read_body", {{"rid", bodyRid}});
  ASSERT_FALSE(after.ok());
  // The handle itself is gone, so a late read gets an error and not a leftover piece or a normal
  // end marker.
  EXPECT_EQ(after.error().message, "unknown body handle");
}

TEST_F(WindowsForwardingTest, A204HasNoBodyToReadAndA10MiBBodyComesWholeInPieces) {
  const auto empty = fetch("/dev/http/empty");
  ASSERT_TRUE(empty.ok()) << empty.error().message;
  EXPECT_EQ(empty.value().head["status"], 204);

  const auto rid = create("/dev/http/bytes?size=10485760");
  ASSERT_TRUE(rid.ok());
  const auto head = call("http_fetch_send", {{"rid", rid.value()}});
  ASSERT_TRUE(head.ok()) << head.error().message;
  std::size_t pieces = 0;
  const auto body = readAll(head.value()["bodyRid"].get<std::uint64_t>(), &pieces);
  ASSERT_TRUE(body.ok()) << body.error().message;
  EXPECT_EQ(body.value().size(), 10485760u);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 10 MiB strings on a mismatch.
  EXPECT_TRUE(body.value() == pattern(10485760)) << "bytes lost, repeated or reordered";
  EXPECT_GT(pieces, 1u);
}

TEST_F(WindowsForwardingTest, OnlyTheDevServiceAuthorityIsTrusted) {
  // Any other authority: here the dev service's server certificate posing as one.
  startHost(std::string(embedded::serviceCertPem()));
  const auto refused = fetch("/dev/health");
  ASSERT_FALSE(refused.ok());
  // The message is checked as well, since a service that is down would also make the fetch fail.
  EXPECT_NE(refused.error().message.find("not signed by the dev service's authority"), std::string::npos)
      << refused.error().message;
  startHost("-----BEGIN CERTIFICATE-----\nnot a certificate\n-----END CERTIFICATE-----\n");
  // An authority that cannot be parsed must make requests fail, not fall back to some other trust.
  EXPECT_FALSE(fetch("/dev/health").ok());
}

// Created and sent in one call: a small body comes whole with the answer, a larger one is read
// through the bridge until the shell serves the body paths (and a body the page would post
// through one is refused: it goes as base64).
TEST_F(WindowsForwardingTest, ASmallRequestIsOneCallAndALargeBodyIsReadInPieces) {
  const auto atOnce = [&](const std::string& path, std::uint64_t ticket) {
    return call("http_fetch", {{"method", "GET"},
                               {"url", origin_ + path},
                               {"headers", Json::array()},
                               {"body", nullptr},
                               {"send", true},
                               {"ticket", ticket}});
  };
  const auto small = atOnce("/dev/http/bytes?size=1000", 1);
  ASSERT_TRUE(small.ok()) << small.error().message;
  ASSERT_TRUE(small.value().contains("body")) << small.value().dump();
  const auto bytes = base64Decode(small.value()["body"].get<std::string>());
  // Unlike the pieces readAll() takes, an inline body shares its piece with the end marker: 1000
  // bytes of content arrive as 1001.
  ASSERT_TRUE(bytes && !bytes->empty() && bytes->back() == '\x01');
  EXPECT_TRUE(bytes->substr(0, bytes->size() - 1) == pattern(1000));
  // The answer still names a bodyRid, but the body was delivered with it, so there is nothing left
  // to read there.
  EXPECT_FALSE(call("http_fetch_read_body", {{"rid", small.value()["bodyRid"]}}).ok());

  const auto large = atOnce("/dev/http/bytes?size=10485760", 2);
  ASSERT_TRUE(large.ok()) << large.error().message;
  EXPECT_FALSE(large.value().contains("body"));
  // startServing() has not been called on this table, so the answer offers no path and the bridge
  // is the way to the body.
  EXPECT_FALSE(large.value().contains("bodyPath"));
  const auto body = readAll(large.value()["bodyRid"].get<std::uint64_t>());
  ASSERT_TRUE(body.ok()) << body.error().message;
  EXPECT_TRUE(body.value() == pattern(10485760)) << "bytes lost, repeated or reordered";

  // A bodySize with a null body announces an upload through a path, which is refused at creation
  // while paths are not served.
  const auto streamed = call("http_fetch", {{"method", "POST"},
                                            {"url", origin_ + "/dev/http/echo"},
                                            {"headers", Json::array()},
                                            {"body", nullptr},
                                            {"bodySize", 10u}});
  ASSERT_FALSE(streamed.ok());
  EXPECT_EQ(streamed.error().message, "bodies are not taken through paths here");
}

// The body paths' side of the forwarder, as the shell drives it once it serves them: bodies as
// bytes, pieces in order, single-use tokens, cancel mid-body.
TEST_F(WindowsForwardingTest, BodiesGoAsBytesThroughTheirPathsOnceTheShellServesThem) {
  auto& paths = *table_->bodyPaths();
  paths.startServing();
  // Makes the callback style of readReply blocking, so pieces are asked for one at a time and
  // joined in order.
  const auto readReply = [&](std::uint64_t bodyRid) {
    std::promise<Result<BodyPiece>> promise;
    auto future = promise.get_future();
    paths.readReply(bodyRid, [&promise](Result<BodyPiece> piece) { promise.set_value(std::move(piece)); });
    return future.wait_for(60s) == std::future_status::ready
               ? future.get()
               : Result<BodyPiece>(makeError(ErrorKind::platform, "no piece"));
  };
  // An answer without a usable bodyPath gives an empty token, leaving the take call that follows
  // to report the failure.
  const auto tokenOf = [](const Json& answer) {
    const auto path = answer.value("bodyPath", std::string());
    const auto token = bodyPathToken(path);
    return token ? std::string(*token) : std::string();
  };

  // A 10 MiB reply through its path.
  const auto rid = create("/dev/http/bytes?size=10485760");
  ASSERT_TRUE(rid.ok());
  // `inline` allows a small body to come with the answer; 10 MiB is too large for that, so a path
  // is expected all the same.
  const auto head = call("http_fetch_send", {{"rid", rid.value()}, {"inline", true}});
  ASSERT_TRUE(head.ok()) << head.error().message;
  const auto token = tokenOf(head.value());
  const auto bodyRid = paths.takeReply(token);
  ASSERT_TRUE(bodyRid.ok()) << head.value().dump();
  EXPECT_FALSE(paths.takeReply(token).ok());  // single use
  std::string body;
  for (;;) {
    const auto piece = readReply(bodyRid.value());
    ASSERT_TRUE(piece.ok()) << piece.error().message;
    // Pieces here are raw bytes with a separate end flag, so no marker byte has to be stripped as
    // in readAll().
    if (piece.value().end) break;
    body += piece.value().bytes;
  }
  EXPECT_TRUE(body == pattern(10485760)) << "bytes lost, repeated or reordered";

  // Dropped mid-body: the exchange ends and its handle is gone.
  const auto dropped = create("/dev/http/bytes?size=10485760");
  ASSERT_TRUE(dropped.ok());
  const auto droppedHead = call("http_fetch_send", {{"rid", dropped.value()}});
  ASSERT_TRUE(droppedHead.ok());
  const auto droppedRid = paths.takeReply(tokenOf(droppedHead.value()));
  ASSERT_TRUE(droppedRid.ok());
  ASSERT_TRUE(readReply(droppedRid.value()).ok());
  paths.dropReply(droppedRid.value());
  EXPECT_FALSE(readReply(droppedRid.value()).ok());

  // Uploads of 0 bytes and of 10 MiB, written in pieces.
  for (const std::size_t size : {std::size_t{0}, std::size_t{10} << 20}) {
    SCOPED_TRACE(size);
    const auto created =
        call("http_fetch", {{"method", "POST"},
                            {"url", origin_ + "/dev/http/echo"},
                            {"headers", Json::array({Json::array({"Content-Type", "text/plain"})})},
                            {"body", nullptr},
                            {"bodySize", size}});
    ASSERT_TRUE(created.ok()) << created.error().message;
    const auto upload = created.value()["rid"].get<std::uint64_t>();
    // Must be asynchronous: the send cannot finish until the upload below does, so waiting for it
    // here would block until settle() gave up.
    auto sending = callAsync("http_fetch_send", {{"rid", upload}, {"inline", true}});
    const auto uploadToken = tokenOf(created.value());
    ASSERT_TRUE(paths.takeUpload(uploadToken).ok());
    EXPECT_FALSE(paths.takeUpload(uploadToken).ok());
    const std::string text(size, 'u');
    // 10 MiB goes in 40 pieces of 256 KiB, each accepted before the next is written. For size 0
    // the loop does not run, and finishUpload alone completes the empty body.
    for (std::size_t offset = 0; offset < size; offset += 256 * 1024) {
      std::promise<Result<Unit>> accepted;
      auto future = accepted.get_future();
      paths.writeUpload(upload, text.substr(offset, 256 * 1024),
                        [&accepted](Result<Unit> done) { accepted.set_value(std::move(done)); });
      ASSERT_EQ(future.wait_for(60s), std::future_status::ready);
      ASSERT_TRUE(future.get().ok());
    }
    ASSERT_TRUE(paths.finishUpload(upload).ok());
    const auto answer = settle(sending);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    std::string echoed;
    // The echo of the empty upload can come inline, while that of 10 MiB comes through a reply
    // path, so both forms are handled.
    if (answer.value().contains("body")) {
      const auto bytes = base64Decode(answer.value()["body"].get<std::string>());
      ASSERT_TRUE(bytes && !bytes->empty());
      echoed = bytes->substr(0, bytes->size() - 1);
    } else {
      const auto echoRid = paths.takeReply(tokenOf(answer.value()));
      ASSERT_TRUE(echoRid.ok());
      for (;;) {
        const auto piece = readReply(echoRid.value());
        ASSERT_TRUE(piece.ok()) << piece.error().message;
        if (piece.value().end) break;
        echoed += piece.value().bytes;
      }
    }
    const auto json = Json::parse(echoed);
    EXPECT_EQ(json["method"], "POST");
    EXPECT_TRUE(json["body"] == text);
  }

  // An upload cancelled mid-body ends its send.
  const auto cancelled = call("http_fetch", {{"method", "POST"},
                                             {"url", origin_ + "/dev/http/echo"},
                                             {"headers", Json::array()},
                                             {"body", nullptr},
                                             {"bodySize", 1u << 20}});
  ASSERT_TRUE(cancelled.ok()) << cancelled.error().message;
  const auto cancelledRid = cancelled.value()["rid"].get<std::uint64_t>();
  auto pending = callAsync("http_fetch_send", {{"rid", cancelledRid}});
  ASSERT_TRUE(paths.takeUpload(tokenOf(cancelled.value())).ok());
  // Only 1000 of the announced 1048576 bytes are written, so the send cannot complete by itself.
  // The cancel may overtake this write, so its result is ignored, and the callback captures
  // nothing that a late call could find gone.
  paths.writeUpload(cancelledRid, std::string(1000, 'c'), [](Result<Unit>) {});
  ASSERT_TRUE(call("http_fetch_cancel", {{"rid", cancelledRid}}).ok());
  const auto sent = settle(pending);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().message, "Request cancelled");
}

}  // namespace
}  // namespace vorlane::services
