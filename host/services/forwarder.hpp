#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../core/result.hpp"

namespace vorlane::services {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct ForwardRequest {
  std::string method;
  std::string url;
  HeaderList headers;
  std::optional<std::string> body;
};

struct ResponseHead {
  long status = 0;
  std::string statusText;
  std::string url;  // after redirects
  HeaderList headers;
  std::uint64_t bodyRid = 0;
};

struct BodyPiece {
  std::string bytes;
  bool end = false;  // the end piece carries no bytes
};

struct ForwarderOptions {
  std::string serviceOrigin;
  std::string extraCaPem;  // when not empty, the only authority the service is checked against
  std::filesystem::path cookieFile;
};

// Carries requests to the service origin on one worker thread that drives
// all exchanges at once. Every method returns at once; completions may run
// on the worker thread. A completion is called exactly once, never under a lock.
class Forwarder {
 public:
  explicit Forwarder(ForwarderOptions options);
  Forwarder(const Forwarder&) = delete;
  Forwarder& operator=(const Forwarder&) = delete;
  // Ends every exchange; pending completions fail with "Request cancelled".
  ~Forwarder();

  [[nodiscard]] Result<std::uint64_t> create(ForwardRequest request);
  // Puts a created GET or HEAD on its way before its send (nothing for other methods): the
  // send then only collects the reply. Called once the handle has gone to the page.
  void begin(std::uint64_t rid);
  void send(std::uint64_t rid, std::function<void(Result<ResponseHead>)> done);
  void readBody(std::uint64_t bodyRid, std::function<void(Result<BodyPiece>)> done);
  void cancel(std::uint64_t rid);
  void cancelBody(std::uint64_t bodyRid);

  [[nodiscard]] static std::string userAgent();

 private:
  struct Impl;
  // Shared: work still running when the forwarder goes may keep it alive.
  std::shared_ptr<Impl> impl_;
};

inline constexpr std::string_view kCancelled = "Request cancelled";

}  // namespace vorlane::services
