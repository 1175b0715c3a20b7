#pragma once

// Conversations between two members, optionally about one item, and their messages.
// Every rule that says who may read or write a conversation lives here.
#include <cstdint>
#include <optional>
#include <string>

#include "infra/db.hpp"
#include "infra/envelope.hpp"

namespace vorlane::dev {

constexpr std::size_t kChatMessageMaxChars = 2000;

// How a request names a conversation: the other member, and either its key or the item.
struct ChatPeer {
  std::int64_t peer = 0;
  std::string key;
  std::int64_t itemId = 0;
  std::string saleScene;
};

struct Conversation {
  std::int64_t id = 0;
  std::string key;
  std::int64_t memberA = 0;
  std::int64_t memberB = 0;
  std::int64_t itemId = 0;
  std::string saleScene;

  std::int64_t other(std::int64_t me) const { return me == memberA ? memberB : memberA; }
};

struct ChatText {
  std::string message;
  std::string type = "text";
  std::string mediaPath;  // absolute https address, or a path on this service
};

void createChatSchema(Db& db);
void dropChatSchema(Db& db);

// Display name of a member as chat shows it.
std::string chatMemberName(Db& db, std::int64_t member);
// "HH:MM" today, "MM-DD HH:MM" otherwise, in the region's time.
std::string chatTimeText(std::int64_t seconds, std::int64_t now);
// The message trimmed of white space and control characters, or a 400 when nothing is left or it is
// longer than kChatMessageMaxChars characters.
std::string checkedChatMessage(const std::string& text);

// The conversation the peer names for `me`; nullopt when none exists yet. Fails (ApiError)
// when the key names a conversation `me` is not part of, or another peer.
std::optional<Conversation> findConversation(Db& db, std::int64_t me, const ChatPeer& peer);
// Finds or starts the conversation; the item, when named, must be one of the two members'.
Conversation openConversation(Db& db, std::int64_t me, const ChatPeer& peer, std::int64_t now);

struct SentMessage {
  std::int64_t mId = 0;
  std::string key;
};
SentMessage sendChatMessage(Db& db, std::int64_t from, const ChatPeer& peer, const ChatText& text,
                            std::int64_t now);

// `messages` after sinceId (the newest `limit` when sinceId is 0), oldest first, and `last_m_id`.
// What is returned counts as read by `me`.
json pullChatMessages(Db& db, const std::string& origin, std::int64_t me, const ChatPeer& peer,
                      std::int64_t sinceId, std::int64_t limit, std::int64_t now);
// The member's conversations with at least one message, latest first.
json chatConversationList(Db& db, const std::string& origin, std::int64_t me, std::int64_t limit, bool korean,
                          std::int64_t now);
void setConversationActive(Db& db, std::int64_t me, const ChatPeer& peer, bool active);

std::int64_t unreadChatCount(Db& db, std::int64_t me);

struct LatestChat {
  std::string preview;
  std::int64_t at = 0;
};
// The newest message another member sent to `me`.
std::optional<LatestChat> latestIncomingChat(Db& db, std::int64_t me);

}  // namespace vorlane::dev
