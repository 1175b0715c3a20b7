// Forwarding overhead against plain libcurl, both measured in this run
// against the same loopback TLS server:
//   1. median round trip of a small GET: JSON arguments -> http_fetch ->
//      http_fetch_send -> http_fetch_read_body until the end marker, each
//      reply serialised as the bridge would, versus one reused curl handle;
//   2. throughput of a 10 MiB body through http_fetch_read_body.
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "base64.hpp"
#include "forward_commands.hpp"
#include "tls_test_server.hpp"

namespace {

using vorlane::CommandTable;
using vorlane::Json;
using vorlane::Result;
using Clock = std::chrono::steady_clock;
namespace svc = vorlane::services;

constexpr std::size_t kBigSize = 10u * 1024 * 1024;
constexpr int kWarmup = 30;
constexpr int kRounds = 400;
constexpr int kBigRounds = 5;

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

class Page {
 public:
  explicit Page(const CommandTable& table) : table_(table) {}

  // What the page's bridge call costs the host: run the handler, wait for its
  // reply on this thread, serialise the answer.
  Json call(const std::string& command, const Json& args) {
    std::promise<Result<Json>> answer;
    auto future = answer.get_future();
    (*table_.find(command))(args, [&answer](Result<Json> result) { answer.set_value(std::move(result)); });
    auto result = future.get();
    if (!result) throw std::runtime_error(command + ": " + result.error().message);
    if (serialise_) wireBytes_ += result.value().dump().size();
    return std::move(result.value());
  }

  std::string get(const std::string& url) {
    const auto rid =
        call("http_fetch", {{"method", "GET"}, {"url", url}, {"headers", Json::array()}, {"body", nullptr}});
    const auto head = call("http_fetch_send", {{"rid", rid}});
    std::string body;
    for (;;) {
      const auto piece =
          svc::base64Decode(call("http_fetch_read_body", {{"rid", head["bodyRid"]}}).get<std::string>());
      if (!piece || piece->empty()) throw std::runtime_error("bad body piece");
      ++pieces_;
      if (piece->back() == '\x01') return body;
      body.append(*piece, 0, piece->size() - 1);
    }
  }

  [[nodiscard]] std::size_t wireBytes() const { return wireBytes_; }
  [[nodiscard]] std::size_t pieces() const { return pieces_; }
  void resetCounters() { wireBytes_ = pieces_ = 0; }
  // Off: what the forwarding itself costs, without the bridge's JSON text.
  void serialise(bool on) { serialise_ = on; }

 private:
  const CommandTable& table_;
  std::size_t wireBytes_ = 0;
  std::size_t pieces_ = 0;
  bool serialise_ = true;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

class DirectCurl {
 public:
  explicit DirectCurl(std::string ca) : ca_(std::move(ca)), easy_(curl_easy_init()) {
    curl_blob blob{ca_.data(), ca_.size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(easy_, CURLOPT_CAINFO_BLOB, &blob);
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &collect);
  }
  ~DirectCurl() { curl_easy_cleanup(easy_); }

  std::string get(const std::string& url) {
    std::string body;
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(easy_) != CURLE_OK) throw std::runtime_error("direct GET failed");
    return body;
  }

 private:
  std::string ca_;
  CURL* easy_;
};

}  // namespace

int main() try {
  const std::string small =
      R"({"code":0,"data":{"items":[{"id":"1","title":"自行车","price":"120"}]},"hasmore":false})";
  const auto big = std::make_shared<std::string>(kBigSize, 'v');
  for (std::size_t i = 0; i < big->size(); i += 4096) (*big)[i] = static_cast<char>(i / 4096);

  svc::testing::TlsTestServer server([&](httplib::Server& s) {
    s.Get("/v1/small",
          [&](const httplib::Request&, httplib::Response& r) { r.set_content(small, "application/json"); });
    s.Get("/v1/big", [big](const httplib::Request&, httplib::Response& r) {
      r.set_content_provider(big->size(), "application/octet-stream",
                             [big](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               sink.write(big->data() + offset, std::min<std::size_t>(length, 1 << 20));
                               return true;
                             });
    });
  });
  const auto dir = std::filesystem::temp_directory_path() / ("vorlane-bench-" + std::to_string(::getpid()));
  CommandTable table;
  svc::registerForwardCommands(table, std::make_shared<svc::Forwarder>(svc::ForwarderOptions{
                                          .serviceOrigin = server.origin(),
                                          .extraCaPem = svc::testing::TlsTestServer::authorityPem(),
                                          .cookieFile = dir / ".cookies",
                                      }));
  Page page(table);
  // The baseline trusts the same authorities the host does.
  const auto* info = curl_version_info(CURLVERSION_NOW);
  std::string systemCa;
  if (info->cainfo != nullptr) {
    if (FILE* f = std::fopen(info->cainfo, "rb")) {
      char chunk[65536];
      for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) systemCa.append(chunk, n);
      std::fclose(f);
    }
  }
  DirectCurl direct(systemCa + "\n" + svc::testing::TlsTestServer::authorityPem());

  const auto smallUrl = server.origin() + "/v1/small";
  const auto bigUrl = server.origin() + "/v1/big";
  for (int i = 0; i < kWarmup; ++i) {
    if (page.get(smallUrl) != small || direct.get(smallUrl) != small)
      throw std::runtime_error("wrong small body");
  }

  std::vector<double> viaHost;
  std::vector<double> viaCurl;
  for (int i = 0; i < kRounds; ++i) {  // interleaved, so drift hits both alike
    auto start = Clock::now();
    page.get(smallUrl);
    viaHost.push_back(millisSince(start));
    start = Clock::now();
    direct.get(smallUrl);
    viaCurl.push_back(millisSince(start));
  }

  page.resetCounters();
  std::vector<double> hostRates;
  std::vector<double> curlRates;
  for (int i = 0; i < kBigRounds; ++i) {
    auto start = Clock::now();
    const auto viaBridge = page.get(bigUrl);
    hostRates.push_back(kBigSize / (1024.0 * 1024.0) / (millisSince(start) / 1000.0));
    if (viaBridge != *big) throw std::runtime_error("10 MiB body differs");
    start = Clock::now();
    const auto plain = direct.get(bigUrl);
    curlRates.push_back(kBigSize / (1024.0 * 1024.0) / (millisSince(start) / 1000.0));
    if (plain != *big) throw std::runtime_error("10 MiB baseline body differs");
  }
  page.serialise(false);
  std::vector<double> bareRates;
  for (int i = 0; i < kBigRounds; ++i) {
    const auto start = Clock::now();
    if (page.get(bigUrl).size() != kBigSize) throw std::runtime_error("10 MiB body incomplete");
    bareRates.push_back(kBigSize / (1024.0 * 1024.0) / (millisSince(start) / 1000.0));
  }
  std::filesystem::remove_all(dir);

  const double host = median(viaHost);
  const double base = median(viaCurl);
  const double added = host - base;
  const double rate = median(hostRates);
  const double baseRate = median(curlRates);
  std::printf("small GET median: host path %.3f ms, plain libcurl %.3f ms, added %.3f ms (ratio %.2f)\n",
              host, base, added, host / base);
  std::printf("10 MiB body: host path %.1f MiB/s, plain libcurl %.1f MiB/s (ratio %.2f)\n", rate, baseRate,
              rate / baseRate);
  const bool latencyOk = added <= 2.0;
  const bool throughputOk = rate >= 100.0;
  std::printf("10 MiB body without serialising the answers: %.1f MiB/s\n", median(bareRates));
  std::printf("(per 10 MiB body: %.1f read answers, %.1f MiB of JSON for the bridge)\n",
              static_cast<double>(page.pieces()) / kBigRounds,
              page.wireBytes() / (1024.0 * 1024.0) / kBigRounds);
  std::printf("added latency <= 2 ms: %s; throughput >= 100 MiB/s: %s\n", latencyOk ? "met" : "MISSED",
              throughputOk ? "met" : "MISSED");
  return latencyOk && throughputOk ? 0 : 1;
} catch (const std::exception& error) {
  std::fprintf(stderr, "forwarding bench failed: %s\n", error.what());
  return 2;
}
