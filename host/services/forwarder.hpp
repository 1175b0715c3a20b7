#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../core/body_paths.hpp"
#include "../core/result.hpp"

namespace vorlane::services {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct ForwardRequest {
  std::string method;
  std::string url;
  HeaderList headers;
  std::optional<std::string> body;
  // Set instead of `body`: the body comes through its upload path, exactly this many bytes.
  std::optional<std::uint64_t> streamedBodySize;
};

struct ResponseHead {
  long status = 0;
  std::string statusText;
  std::string url;  // after redirects
  HeaderList headers;
  std::uint64_t bodyRid = 0;
  std::string bodyToken;                  // the reply's body path; empty when not given out
  std::optional<std::string> inlineBody;  // the whole body, when it came with the head
};

struct SendOptions {
  // A body of at most this many bytes comes whole with the head (the answer waits for its end);
  // 0: never.
  std::size_t inlineLimit = 0;
};

struct ForwarderOptions {
  std::string serviceOrigin;
  std::string extraCaPem;  // when not empty, the only authority the service is checked against
  std::filesystem::path cookieFile;
};

// Carries requests to the service origin on one worker thread that drives
// all exchanges at once. Every method returns at once; completions may run
// on the worker thread. A completion is called exactly once, never under a lock.
class Forwarder final : public BodyPaths {
 public:
  explicit Forwarder(ForwarderOptions options);
  Forwarder(const Forwarder&) = delete;
  Forwarder& operator=(const Forwarder&) = delete;
  // Ends every exchange; pending completions fail with "Request cancelled".
  ~Forwarder() override;

  [[nodiscard]] Result<std::uint64_t> create(ForwardRequest request);
  // The upload path token of a request created with a streamed body (empty otherwise).
  [[nodiscard]] std::string uploadToken(std::uint64_t rid);
  // Puts a created GET or HEAD on its way before its send (nothing for other methods): the
  // send then only collects the reply. Called once the handle has gone to the page.
  void begin(std::uint64_t rid);
  void send(std::uint64_t rid, SendOptions options, std::function<void(Result<ResponseHead>)> done);
  void readBody(std::uint64_t bodyRid, std::function<void(Result<BodyPiece>)> done);
  void cancel(std::uint64_t rid);
  void cancelBody(std::uint64_t bodyRid);

  void startServing() override;
  Result<std::uint64_t> takeUpload(std::string_view token) override;
  void writeUpload(std::uint64_t rid, std::string bytes, std::function<void(Result<Unit>)> accepted) override;
  Result<Unit> finishUpload(std::uint64_t rid) override;
  void dropUpload(std::uint64_t rid) override;
  Result<std::uint64_t> takeReply(std::string_view token) override;
  void readReply(std::uint64_t bodyRid, std::function<void(Result<BodyPiece>)> done) override;
  void dropReply(std::uint64_t bodyRid) override;

  [[nodiscard]] static std::string userAgent();

 private:
  struct Impl;
  // Shared: work still running when the forwarder goes may keep it alive.
  std::shared_ptr<Impl> impl_;
};

inline constexpr std::string_view kCancelled = "Request cancelled";

}  // namespace vorlane::services
