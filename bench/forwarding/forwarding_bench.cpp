// Forwarding overhead against plain libcurl, both measured in this run
// against the same loopback TLS server:
//   1. median round trip of a small GET: JSON arguments -> http_fetch ->
//      http_fetch_send -> http_fetch_read_body until the end marker, each
//      answer made by the bridge's own code (answerText, answerValue) into a
//      JavaScriptCore string and read there as the page does (the bridge
//      script's mark check or JSON.parse, then the page's base64 decode),
//      versus one reused curl handle;
//   2. throughput of a 10 MiB body through http_fetch_read_body, the same way.
// Not measured: WebKit's hop from the UI process to the web process.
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
#include "shell/wkg.bridge.hpp"
#include "tls_test_server.hpp"

namespace {

using vorlane::CommandTable;
using vorlane::Json;
using vorlane::Result;
using vorlane::shell::GCharPtr;
using Clock = std::chrono::steady_clock;
namespace svc = vorlane::services;

// Comes to 10,485,760 bytes. The rates below divide this constant, not the length received, by the
// elapsed time, so each body's length has to be checked for its rate to mean anything.
constexpr std::size_t kBigSize = 10u * 1024 * 1024;
constexpr int kWarmup = 30;
constexpr int kRounds = 400;
constexpr int kBigRounds = 5;

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the vector by value, so the sort leaves the caller's samples in the order they were
// measured. It needs at least one sample. The 400 small rounds average sorted entries 199 and 200;
// the 5 big rounds take entry 2.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The page's side of an answer, as host/scripts/bridge.js and ui/core/hostTransport.ts do it
// (atob is a browser function, so a plain JavaScriptCore context gets a table decoder instead).
constexpr const char* kPageScript = R"js(
(() => {
  const table = new Int16Array(128).fill(-1);
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  for (let i = 0; i < 64; i += 1) table[alphabet.charCodeAt(i)] = i;
  const slow = (text) => {
    const pad = text.endsWith('==') ? 2 : text.endsWith('=') ? 1 : 0;
    const out = new Uint8Array((text.length / 4) * 3 - pad);
    let o = 0;
    for (let i = 0; i < text.length; i += 4) {
      const n = (table[text.charCodeAt(i)] << 18) | (table[text.charCodeAt(i + 1)] << 12) |
        ((table[text.charCodeAt(i + 2)] & 63) << 6) | (table[text.charCodeAt(i + 3)] & 63);
      out[o++] = n >> 16;
      if (o < out.length) out[o++] = (n >> 8) & 255;
      if (o < out.length) out[o++] = n & 255;
    }
    return out;
  };
  const native = typeof Uint8Array.fromBase64 === 'function';
  const decode = native ? (text) => Uint8Array.fromBase64(text) : slow;
  const answer = (text) => {
    if (text.charCodeAt(0) === 0x24) return text.slice(1);
    const parsed = JSON.parse(text);
    if (parsed.ok) return parsed.value === undefined ? null : parsed.value;
    throw new Error(parsed.error);
  };
  return { decoder: native ? 'Uint8Array.fromBase64' : 'table loop',
           piece: (text) => decode(answer(text)) };
})()
)js";

// Stands in for the web page. `run` gets a handler's result, `call` and `readPiece` turn it into
// what the page would hold, and `get` chains them into one whole fetch. Two switches choose how
// much of the bridge is paid for: by default the real answer text, with `envelopeOnly` a JSON
// envelope around each body piece, and with `serialise` off no answer text at all.
class Page {
 public:
  explicit Page(const CommandTable& table) : table_(table), context_(jsc_context_new()) {
    // The script evaluates to an object with `decoder` and `piece`. A length of -1 tells
    // JavaScriptCore that the source ends at its NUL. Keeping `piece` as a value means the decode
    // table is built once here and not in each timed call.
    auto page = vorlane::shell::adopt(jsc_context_evaluate(context_.get(), kPageScript, -1));
    piece_ = vorlane::shell::adopt(jsc_value_object_get_property(page.get(), "piece"));
    GCharPtr decoder(jsc_value_to_string(
        vorlane::shell::adopt(jsc_value_object_get_property(page.get(), "decoder")).get()));
    decoder_ = decoder.get();
  }

  // What the page's bridge call costs: run the handler, wait for its reply on this thread,
  // turn the answer into the page's string the bridge's way and read it.
  Json call(const std::string& command, const Json& args) {
    auto result = run(command, args);
    // With serialising off, the handler's value is handed over as it is, and `wireBytes_` does not
    // grow.
    if (!serialise_) return std::move(result).value();
    const auto text = vorlane::shell::answerText(std::move(result));
    wireBytes_ += text.size();
    // A leading mark means the rest is the string value itself, so it skips JSON parsing. Other
    // answers are an envelope whose `value` has to be parsed out.
    if (text.front() == vorlane::shell::kTextAnswerMark) return text.substr(1);
    auto envelope = Json::parse(text);
    if (!envelope["ok"].get<bool>()) throw std::runtime_error(command + ": " + envelope["error"].dump());
    return envelope["value"];
  }

  // A body piece as the page gets it: its bytes, marker included.
  std::string readPiece(const Json& rid) {
    auto result = run("http_fetch_read_body", {{"rid", rid}});
    if (!serialise_) {
      // This path still pays for a base64 decode, but in C++. What drops out of the timing is the
      // answer text, the JavaScriptCore string and the script's decode.
      auto bytes = svc::base64Decode(result.value().get_ref<const std::string&>());
      if (!bytes) throw std::runtime_error("bad body piece");
      return std::move(*bytes);
    }
    // The earlier bridge sent every answer as the JSON envelope, parsed by the page.
    const auto text = envelopeOnly_ ? Json{{"ok", true}, {"value", std::move(result).value()}}.dump()
                                    : vorlane::shell::answerText(std::move(result));
    wireBytes_ += text.size();
    // The text becomes a JavaScriptCore value first, so the script's `answer` and `decode` run on
    // an engine string as they would in the page.
    auto value = vorlane::shell::answerValue(context_.get(), text);
    auto bytes = vorlane::shell::adopt(
        jsc_value_function_call(piece_.get(), JSC_TYPE_VALUE, value.get(), G_TYPE_NONE));
    // An exception thrown by the script stays on the context and is not raised in C++. It has to
    // be looked for before the result is read as a typed array.
    if (auto* exception = jsc_context_get_exception(context_.get())) {
      throw std::runtime_error(std::string("page decode: ") + jsc_exception_get_message(exception));
    }
    std::size_t length = 0;
    // The pointer refers to the array's own storage, so the bytes are copied out while `bytes`
    // still holds the array. The length counts elements, which for a Uint8Array are bytes.
    const auto* data = static_cast<const char*>(jsc_value_typed_array_get_data(bytes.get(), &length));
    return std::string(data, length);
  }

  // Makes one full GET: `http_fetch` yields a request id, `http_fetch_send` trades it for a head,
  // and the body is then read through the head's own `bodyRid` until the end marker.
  std::string get(const std::string& url) {
    const auto rid =
        call("http_fetch", {{"method", "GET"}, {"url", url}, {"headers", Json::array()}, {"body", nullptr}});
    const auto head = call("http_fetch_send", {{"rid", rid}});
    std::string body;
    for (;;) {
      const auto piece = readPiece(head["bodyRid"]);
      // An empty piece lacks even its marker byte, and calling `back()` on it would be undefined.
      if (piece.empty()) throw std::runtime_error("bad body piece");
      ++pieces_;
      // The last byte of each piece is its marker. A value of 1 ends the body and nothing from
      // that piece is appended; otherwise the marker is cut off, so a 5-byte piece adds 4 bytes.
      // The ending piece has already been counted in `pieces_`.
      if (piece.back() == '\x01') return body;
      body.append(piece, 0, piece.size() - 1);
    }
  }

  [[nodiscard]] std::size_t wireBytes() const { return wireBytes_; }
  [[nodiscard]] std::size_t pieces() const { return pieces_; }
  [[nodiscard]] const std::string& decoder() const { return decoder_; }
  void resetCounters() { wireBytes_ = pieces_ = 0; }
  // Off: what the forwarding itself costs, without the bridge's answer and the page's decode.
  void serialise(bool on) { serialise_ = on; }
  // Changes `readPiece` alone, and only while serialising is on. `call` keeps using the bridge's
  // normal answer text.
  void envelopeOnly(bool on) { envelopeOnly_ = on; }

 private:
  // Turns the callback style of the handlers into a blocking call. The reply may come at once or
  // from another thread, but it must come exactly once: without it `future.get()` waits forever,
  // and a second `set_value` would throw. The command must be registered in the table. A failed
  // result becomes an exception, so callers receive successes only.
  Result<Json> run(const std::string& command, const Json& args) {
    std::promise<Result<Json>> answer;
    auto future = answer.get_future();
    (*table_.find(command))(args, [&answer](Result<Json> result) { answer.set_value(std::move(result)); });
    auto result = future.get();
    if (!result) throw std::runtime_error(command + ": " + result.error().message);
    return result;
  }

  // Held by reference, so the table must outlive the page.
  const CommandTable& table_;
  vorlane::shell::GObjectPtr<JSCContext> context_;
  vorlane::shell::GObjectPtr<JSCValue> piece_;
  std::string decoder_;
  std::size_t wireBytes_ = 0;
  std::size_t pieces_ = 0;
  bool serialise_ = true;
  bool envelopeOnly_ = false;
};

// The write callback for libcurl, where `out` is the string set as CURLOPT_WRITEDATA. It must
// return the full byte count, because libcurl treats a different number as a write error and
// aborts the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The baseline client. One handle serves the whole run, so libcurl can keep its connection open
// between GETs and the handshake need not recur in the timed rounds.
class DirectCurl {
 public:
  explicit DirectCurl(std::string ca) : ca_(std::move(ca)), easy_(curl_easy_init()) {
    // NOCOPY makes libcurl keep a pointer into `ca_`, so that string must stay unchanged for as
    // long as the handle lives. The destructor body frees the handle before the members are
    // destroyed.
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
    // Set anew on each call, since the target is a local string and the previous one is gone.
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
  // Shared because the route's handler and its content provider each keep a copy of the pointer,
  // which holds the body alive for as long as a response may need it.
  const auto big = std::make_shared<std::string>(kBigSize, 'v');
  // Puts a changing byte at the start of each 4 KiB block, so blocks swapped within a MiB fail the
  // comparison, which a body of plain 'v' would hide. The value wraps after 256 blocks: offset
  // 4096 holds 1, and offset 1 MiB holds 0 again.
  for (std::size_t i = 0; i < big->size(); i += 4096) (*big)[i] = static_cast<char>(i / 4096);

  svc::testing::TlsTestServer server([&](httplib::Server& s) {
    s.Get("/v1/small",
          [&](const httplib::Request&, httplib::Response& r) { r.set_content(small, "application/json"); });
    s.Get("/v1/big", [big](const httplib::Request&, httplib::Response& r) {
      r.set_content_provider(big->size(), "application/octet-stream",
                             [big](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               // Writes at most 1 MiB per call; the server calls again with a
                               // higher offset until the full length is sent.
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
  // A CA blob takes the place of libcurl's default bundle file, so that bundle is read in here and
  // joined with the test authority. If there is no such path or it cannot be opened, this stays
  // empty and the baseline trusts the test authority alone.
  std::string systemCa;
  if (info->cainfo != nullptr) {
    if (FILE* f = std::fopen(info->cainfo, "rb")) {
      char chunk[65536];
      for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) systemCa.append(chunk, n);
      std::fclose(f);
    }
  }
  // The newline keeps the two PEM texts apart should the bundle not end with one.
  DirectCurl direct(systemCa + "\n" + svc::testing::TlsTestServer::authorityPem());

  const auto smallUrl = server.origin() + "/v1/small";
  const auto bigUrl = server.origin() + "/v1/big";
  // Gets connection setup and first-use costs out of the way. The small bodies are compared here
  // because the timed rounds below discard them.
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

  // Drops the counts from the small GETs, so the totals saved after the next loop cover just the
  // big bodies.
  page.resetCounters();
  std::vector<double> hostRates;
  std::vector<double> curlRates;
  for (int i = 0; i < kBigRounds; ++i) {
    auto start = Clock::now();
    const auto viaBridge = page.get(bigUrl);
    // The rate is taken before the body is compared, so the comparison is not timed. A fetch of
    // 100 ms gives 10 / 0.1 = 100 MiB/s, exactly the limit tested at the end.
    hostRates.push_back(kBigSize / (1024.0 * 1024.0) / (millisSince(start) / 1000.0));
    if (viaBridge != *big) throw std::runtime_error("10 MiB body differs");
    start = Clock::now();
    const auto plain = direct.get(bigUrl);
    curlRates.push_back(kBigSize / (1024.0 * 1024.0) / (millisSince(start) / 1000.0));
    if (plain != *big) throw std::runtime_error("10 MiB baseline body differs");
  }
  // Saved before the envelope and bare rounds, which go on raising the same counters. The byte
  // total also includes the answers to `http_fetch` and `http_fetch_send`.
  const auto pieces = page.pieces();
  const auto wireBytes = page.wireBytes();
  page.envelopeOnly(true);
  std::vector<double> envelopeRates;
  for (int i = 0; i < kBigRounds; ++i) {
    const auto start = Clock::now();
    if (page.get(bigUrl) != *big) throw std::runtime_error("10 MiB body differs");
    envelopeRates.push_back(kBigSize / (1024.0 * 1024.0) / (millisSince(start) / 1000.0));
  }
  page.envelopeOnly(false);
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
  // The difference between two medians, not the median of per-round differences. It can be
  // negative if the host path happens to be faster.
  const double added = host - base;
  const double rate = median(hostRates);
  const double baseRate = median(curlRates);
  std::printf("small GET median: host path %.3f ms, plain libcurl %.3f ms, added %.3f ms (ratio %.2f)\n",
              host, base, added, host / base);
  std::printf("10 MiB body: host path %.1f MiB/s, plain libcurl %.1f MiB/s (ratio %.2f)\n", rate, baseRate,
              rate / baseRate);
  const bool latencyOk = added <= 2.0;
  const bool throughputOk = rate >= 100.0;
  std::printf("10 MiB body with every answer a JSON envelope (the earlier bridge): %.1f MiB/s\n",
              median(envelopeRates));
  std::printf("10 MiB body without the bridge's answers and the page's decode: %.1f MiB/s\n",
              median(bareRates));
  std::printf("(page decoder: %s; per 10 MiB body: %.1f read answers, %.1f MiB of answer text)\n",
              page.decoder().c_str(), static_cast<double>(pieces) / kBigRounds,
              wireBytes / (1024.0 * 1024.0) / kBigRounds);
  std::printf("added latency <= 2 ms: %s; throughput >= 100 MiB/s: %s\n", latencyOk ? "met" : "MISSED",
              throughputOk ? "met" : "MISSED");
  // Exit status 0 means both targets were met and 1 that at least one was missed. Status 2, from
  // the handler below, means the run failed and gave no verdict.
  return latencyOk && throughputOk ? 0 : 1;
} catch (const std::exception& error) {
  std::fprintf(stderr, "forwarding bench failed: %s\n", error.what());
  return 2;
}
