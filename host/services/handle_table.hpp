#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::services {

// The handles one exchange is known by: the numbers the page passes back through the bridge,
// and the tokens of its body paths (unguessable, single use, empty when not given out).
struct ExchangeHandles {
  std::uint64_t rid = 0;
  std::uint64_t bodyRid = 0;
  std::string uploadToken;
  std::string replyToken;
};

enum class TokenKind { upload, reply };

// Handle -> exchange for one forwarder, whatever its HTTP client. `Entry` has a member
// `ExchangeHandles handles`. Not locked itself: the forwarder calls it under its own lock.
template <class Entry>
class HandleTable {
 public:
  std::uint64_t addRequest(const std::shared_ptr<Entry>& entry) {
    entry->handles.rid = next_++;
    requests_[entry->handles.rid] = entry;
    return entry->handles.rid;
  }

  std::uint64_t addBody(const std::shared_ptr<Entry>& entry) {
    entry->handles.bodyRid = next_++;
    bodies_[entry->handles.bodyRid] = entry;
    return entry->handles.bodyRid;
  }

  // A fresh token of 128 random bits as 32 lower-case hex digits, kept until taken or released.
  const std::string& addToken(const std::shared_ptr<Entry>& entry, TokenKind kind) {
    std::string token;
    do {
      token = randomToken();
    } while (tokens_.count(token) != 0);
    auto& slot = kind == TokenKind::upload ? entry->handles.uploadToken : entry->handles.replyToken;
    slot = token;
    tokens_.emplace(std::move(token), Token{entry, kind});
    return slot;
  }

  [[nodiscard]] std::shared_ptr<Entry> request(std::uint64_t rid) const { return find(requests_, rid); }
  [[nodiscard]] std::shared_ptr<Entry> body(std::uint64_t bodyRid) const { return find(bodies_, bodyRid); }

  // The token's exchange, once: the token is gone afterwards. Null for an unknown, used or
  // released token, or one of the other kind.
  std::shared_ptr<Entry> takeToken(std::string_view token, TokenKind kind) {
    const auto it = tokens_.find(std::string(token));
    if (it == tokens_.end() || it->second.kind != kind) return nullptr;
    auto entry = it->second.entry.lock();
    tokens_.erase(it);
    return entry;
  }

  // Forgets every handle of the exchange; its numbers and tokens answer nothing from now on.
  void release(Entry& entry) {
    auto& h = entry.handles;
    requests_.erase(h.rid);
    if (h.bodyRid != 0) bodies_.erase(h.bodyRid);
    if (!h.uploadToken.empty()) tokens_.erase(h.uploadToken);
    if (!h.replyToken.empty()) tokens_.erase(h.replyToken);
  }

  // Every exchange still known, the table left empty.
  std::vector<std::shared_ptr<Entry>> drain() {
    std::vector<std::shared_ptr<Entry>> all;
    for (auto& [rid, entry] : requests_) all.push_back(entry);
    for (auto& [rid, entry] : bodies_) {
      if (requests_.count(entry->handles.rid) == 0) all.push_back(entry);
    }
    requests_.clear();
    bodies_.clear();
    tokens_.clear();
    return all;
  }

  [[nodiscard]] bool empty() const { return requests_.empty() && bodies_.empty() && tokens_.empty(); }

 private:
  struct Token {
    std::weak_ptr<Entry> entry;
    TokenKind kind;
  };

  static std::shared_ptr<Entry> find(const std::map<std::uint64_t, std::shared_ptr<Entry>>& handles,
                                     std::uint64_t handle) {
    const auto it = handles.find(handle);
    return it == handles.end() ? nullptr : it->second;
  }

  std::string randomToken() {
    static constexpr std::string_view kHex = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (int i = 0; i < 4; ++i) {
      std::uint32_t bits = random_();
      for (int j = 0; j < 8; ++j, bits >>= 4) out.push_back(kHex[bits & 0xf]);
    }
    return out;
  }

  std::map<std::uint64_t, std::shared_ptr<Entry>> requests_;
  std::map<std::uint64_t, std::shared_ptr<Entry>> bodies_;
  std::map<std::string, Token, std::less<>> tokens_;
  std::uint64_t next_ = 1;
  // The system's own secure source on both systems (getrandom or RDRAND; RtlGenRandom).
  std::random_device random_;
};

}  // namespace vorlane::services
