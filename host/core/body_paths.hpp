#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"

namespace vorlane {

// Paths of the app's own origin that carry forwarded bodies as bytes: the page posts a request
// body to, and reads a reply body from, "/.forward/<token>". Tokens are given out by the
// forwarder with the request or the reply head, unguessable and good for one use.
inline constexpr std::string_view kBodyPathPrefix = "/.forward/";

// The token of a body path; nullopt for any other path.
[[nodiscard]] std::optional<std::string_view> bodyPathToken(std::string_view path);

struct BodyPiece {
  std::string bytes;
  bool end = false;  // the end piece carries no bytes
};

// What a shell's path handler calls. Completions may run on any thread, each exactly once.
class BodyPaths {
 public:
  virtual ~BodyPaths() = default;

  // The shell serves the paths from now on: replies and requests get their tokens. Until then
  // every body goes through the bridge.
  virtual void startServing() = 0;

  // The exchange whose request body this token is for; the token is used up. not_found for an
  // unknown, used or ended token.
  [[nodiscard]] virtual Result<std::uint64_t> takeUpload(std::string_view token) = 0;
  // The next bytes of the body. `accepted` runs once there is room for more (at once, mostly);
  // it fails when the exchange has ended or the bytes pass the size given at create.
  virtual void writeUpload(std::uint64_t rid, std::string bytes,
                           std::function<void(Result<Unit>)> accepted) = 0;
  // All bytes are in; fails when fewer came than the size given at create.
  [[nodiscard]] virtual Result<Unit> finishUpload(std::uint64_t rid) = 0;

  // The body handle of the reply this token is for; the token is used up.
  [[nodiscard]] virtual Result<std::uint64_t> takeReply(std::string_view token) = 0;
  // The next piece, as the bridge's body read, except that a failure is kept for the page to
  // read once more through the bridge, with its text.
  virtual void readReply(std::uint64_t bodyRid, std::function<void(Result<BodyPiece>)> done) = 0;
  // The reader went away: the exchange ends (nothing when it had ended already).
  virtual void dropReply(std::uint64_t bodyRid) = 0;
  virtual void dropUpload(std::uint64_t rid) = 0;
};

}  // namespace vorlane
