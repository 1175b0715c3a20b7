/*
 * Runs a real service over TLS for each test and gives the test short calls for talking to it.
 * SetUp creates the service, binds it and starts a listening thread; the request helpers then open
 * a new client on port_ for each call and return the decoded JSON. Time comes from a shared atomic
 * clock that moves only through advance, so waiting periods can be tested without delay. signIn
 * goes through the SMS login and yields the token that the other helpers accept, and expectFailure
 * checks the shape of a refused reply.
 */
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "build_paths.hpp"
#include "infra/server.hpp"

namespace vorlane::dev::testing {

using nlohmann::json;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Fields keep their order and may repeat. Names and values are both encoded, so "&" or "=" inside
// a value can't split a pair.
inline std::string formEncode(const Fields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    out += httplib::detail::encode_query_param(name) + "=" + httplib::detail::encode_query_param(value);
  }
  return out;
}

// A real service on 127.0.0.1, a free port, a fresh data folder and a clock the test moves.
class ServiceTest : public ::testing::Test {
 protected:
  // Called after the defaults are set and before the service is created, so a derived fixture can
  // override any option.
  virtual void adjust(ServiceOptions&) {}

  void SetUp() override {
    // mkdtemp writes the unique name over the X characters, so this must be a writable array.
    char folder[] = "/tmp/vorlane-devservice-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dataDir_ = folder;
    // The clock starts at the current time in whole seconds and then stands still until advance is
    // called.
    clock_ =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    ServiceOptions options;
    // Port 0 lets the system choose a free port; the real number comes from bind.
    options.port = 0;
    options.dataDir = dataDir_;
    options.tlsDir = kBuildTlsDir;
    options.logRequests = false;
    // The service reads the clock through this fixture, so it has to be gone before the fixture is
    // destroyed.
    options.clock = [this] { return clock_.load(); };
    adjust(options);
    std::string error;
    service_ = Service::create(options, error);
    ASSERT_TRUE(service_) << error;
    port_ = service_->bind();
    ASSERT_GT(port_, 0);
    // listen blocks, so it needs its own thread. SetUp then waits until the service is running, so
    // that the first request finds it ready.
    thread_ = std::thread([this] { service_->listen(); });
    while (!service_->running()) std::this_thread::yield();
  }

  void TearDown() override {
    // The order matters: stop lets listen return, join waits for that, and only then is the
    // service destroyed. The checks cover a SetUp that ended early.
    if (service_) service_->stop();
    if (thread_.joinable()) thread_.join();
    service_.reset();
    // With an error code, a failed removal doesn't throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }

  void advance(std::int64_t seconds) { clock_ += seconds; }

  std::unique_ptr<httplib::SSLClient> client() const {
    auto cli = std::make_unique<httplib::SSLClient>("127.0.0.1", port_);
    // The certificate is checked against the CA from the build folder, so TLS is tested as well.
    cli->set_ca_cert_path((std::string(kBuildTlsDir) + "/ca.pem").c_str());
    cli->enable_server_certificate_verification(true);
    return cli;
  }

  static json parse(const httplib::Result& res) {
    EXPECT_TRUE(res) << "no answer";
    if (!res) return json();
    // The HTTP status is expected to be 200 even for refused requests; their error code is inside
    // the envelope.
    EXPECT_EQ(res->status, 200) << res->body;
    // With exceptions turned off, invalid JSON gives a discarded value, which the next check
    // reports with the body.
    auto body = json::parse(res->body, nullptr, false);
    EXPECT_FALSE(body.is_discarded()) << res->body;
    return body;
  }

  // Envelope of a GET with query fields.
  json get(const std::string& path, const Fields& query = {}, const std::string& token = "") const {
    httplib::Headers headers = {{"Accept", "application/json"}};
    if (!token.empty()) headers.emplace("token", token);
    auto target = query.empty() ? path : path + "?" + formEncode(query);
    return parse(client()->Get(target.c_str(), headers));
  }

  // Envelope of a form post in the page's order: ra, key, then the fields.
  json postForm(const std::string& path, const Fields& fields, const std::string& token = "",
                bool fieldsInQuery = false) const {
    Fields body = {{"ra", "1"}};
    // The token is sent twice, as the key field and as a header, and both are left out when it is
    // empty.
    if (!token.empty()) body.push_back({"key", token});
    body.insert(body.end(), fields.begin(), fields.end());
    httplib::Headers headers = {{"Accept", "application/json"}};
    if (!token.empty()) headers.emplace("token", token);
    // With fieldsInQuery the fields go into the query as well as the body.
    auto target = fieldsInQuery ? path + "?" + formEncode(fields) : path;
    return parse(
        client()->Post(target.c_str(), headers, formEncode(body), "application/x-www-form-urlencoded"));
  }

  json postJson(const std::string& path, const json& params, const std::string& key = "") const {
    // Here ra is a number and the key goes only into the body; no token header is sent.
    json body = {{"ra", 1}, {"params", params}};
    if (!key.empty()) body["key"] = key;
    return parse(client()->Post(path.c_str(), body.dump(), "application/json"));
  }

  json postRaw(const std::string& path, const std::string& body, const std::string& type) const {
    return parse(client()->Post(path.c_str(), body, type.c_str()));
  }

  // Plain JSON of a dev endpoint, with its HTTP status.
  std::pair<int, json> dev(const std::string& method, const std::string& path,
                           const json& body = nullptr) const {
    auto res = method == "GET" ? client()->Get(path.c_str())
                               : client()->Post(path.c_str(), body.dump(), "application/json");
    // Status 0 means that no answer came. Nothing is asserted here, so the caller has to check the
    // status.
    if (!res) return {0, json()};
    return {res->status, json::parse(res->body, nullptr, false)};
  }

  // Signs in through the SMS outbox and returns the session token.
  std::string signIn(const std::string& phone) {
    auto sent = postForm("/v1/desktop_auth/send_sms", {{"phone", phone}});
    EXPECT_EQ(sent["code"], 0) << sent;
    // The code is read back from the outbox, so the SMS must have been requested first.
    auto [status, latest] = dev("GET", "/dev/sms/latest?phone=" + phone);
    EXPECT_EQ(status, 200);
    auto reply = postForm("/v1/desktop_auth/sms_login", {{"phone", phone},
                                                         {"code", latest.value("code", "")},
                                                         {"client", "windows"},
                                                         {"locale", "zh-Hans"},
                                                         {"lang", "zh-Hans"}});
    EXPECT_EQ(reply["code"], 0) << reply;
    // Gives an empty string when data has no key.
    return reply["data"].value("key", "");
  }

  int port_ = 0;

 private:
  std::filesystem::path dataDir_;
  // Atomic because the test thread changes it while service threads may read it.
  std::atomic<std::int64_t> clock_{0};
  std::unique_ptr<Service> service_;
  std::thread thread_;
};

// Failure envelope: non-zero code and an error text in data.
inline void expectFailure(const json& envelope, int code) {
  // A missing code reads as -1, so it shows up as a mismatch instead of an exception.
  EXPECT_EQ(envelope.value("code", -1), code) << envelope;
  // Stops here if data is missing or not an object, because the lookups below need it. The type
  // check on error comes before get, which would throw for anything but a string.
  ASSERT_TRUE(envelope.contains("data") && envelope["data"].is_object()) << envelope;
  EXPECT_TRUE(envelope["data"].contains("error") && envelope["data"]["error"].is_string() &&
              !envelope["data"]["error"].get<std::string>().empty())
      << envelope;
}

}  // namespace vorlane::dev::testing
