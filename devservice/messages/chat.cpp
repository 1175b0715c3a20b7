/*
 * Stores conversations between two members and answers sends, pulls, lists and unread counts from
 * three tables. Sending, pulling and switching the active flag go through findConversation, which
 * checks the asking member against a conversation named by key. A pair is stored smaller id first,
 * so both members reach the same row whichever of them asks. Read state is one row per member and
 * conversation holding the highest read message id, so reading changes no message row.
 */
#include "messages/chat.hpp"

#include <algorithm>
#include <ctime>

#include "auth/members.hpp"
#include "infra/api_request.hpp"
#include "infra/secrets.hpp"

namespace vorlane::dev {

namespace {

// The UNIQUE triple relies on member_a being the smaller id and on item_id 0 for "no item". A NULL
// there would count as distinct in SQLite and allow several item-less conversations for one pair.
constexpr std::string_view kChatSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS chat_conversations (
      id INTEGER PRIMARY KEY, conv_key TEXT NOT NULL UNIQUE, member_a INTEGER NOT NULL,
      member_b INTEGER NOT NULL, item_id INTEGER NOT NULL, sale_scene TEXT NOT NULL,
      created_at INTEGER NOT NULL, UNIQUE (member_a, member_b, item_id)))",
    // Ids only ever grow, so `since_m_id` paging never skips a message.
    R"(CREATE TABLE IF NOT EXISTS chat_messages (
      m_id INTEGER PRIMARY KEY AUTOINCREMENT, conversation_id INTEGER NOT NULL, from_member INTEGER NOT NULL,
      message TEXT NOT NULL, message_type TEXT NOT NULL, media_path TEXT NOT NULL,
      created_at INTEGER NOT NULL))",
    "CREATE INDEX IF NOT EXISTS chat_messages_conv ON chat_messages (conversation_id, m_id)",
    R"(CREATE TABLE IF NOT EXISTS chat_reads (
      conversation_id INTEGER NOT NULL, member_id INTEGER NOT NULL, read_m_id INTEGER NOT NULL,
      active INTEGER NOT NULL, PRIMARY KEY (conversation_id, member_id)))",
};

constexpr std::string_view kChatTables[] = {"chat_conversations", "chat_messages", "chat_reads"};

// Length of the white space or control character (C0, DEL, C1) starting at `at`; 0 for anything else.
std::size_t blankAt(std::string_view text, std::size_t at) {
  // Read as unsigned, because bytes from 0x80 up can be negative as plain char and would then pass
  // the c <= 0x20 test.
  auto c = static_cast<unsigned char>(text[at]);
  if (c <= 0x20 || c == 0x7f) return 1;
  // C1 controls take two bytes in UTF-8, 0xC2 and then 0x80 to 0x9F. The no-break space, 0xC2
  // 0xA0, falls outside that range and is kept.
  if (c == 0xc2 && at + 1 < text.size()) {
    auto next = static_cast<unsigned char>(text[at + 1]);
    if (next >= 0x80 && next <= 0x9f) return 2;
  }
  return 0;
}

// Trimmed of white space and control characters, so that a message of nothing else is blank.
std::string trimBlank(std::string_view text) {
  while (!text.empty() && blankAt(text, 0) > 0) text.remove_prefix(blankAt(text, 0));
  while (!text.empty()) {
    // The two-byte case is tried first, since a final 0x85 is known as a control only together
    // with the 0xC2 before it. "a" followed by 0xC2 0x85 loses two bytes, "a " loses one, and "a"
    // gives 0 and ends the loop.
    std::size_t cut = text.size() >= 2 && blankAt(text, text.size() - 2) == 2 ? 2
                      : blankAt(text, text.size() - 1) == 1                   ? 1
                                                                              : 0;
    if (cut == 0) break;
    text.remove_suffix(cut);
  }
  return std::string(text);
}

ApiError notYours() { return ApiError(kRefused, "无权访问该会话", "이 대화에 접근할 수 없습니다"); }

// Reads by position, so it fits only rows selected in the column order of kConversationSelect.
Conversation fromRow(Statement& row) {
  return {row.i64(0), row.text(1), row.i64(2), row.i64(3), row.i64(4), row.text(5)};
}

constexpr const char* kConversationSelect =
    "SELECT id, conv_key, member_a, member_b, item_id, sale_scene FROM chat_conversations ";

// `where` becomes part of the SQL text, so callers pass a literal clause and put request values in
// `values` for the placeholders.
std::optional<Conversation> one(Db& db, const std::string& where, const std::vector<SqlValue>& values) {
  auto stmt = db.prepare(std::string(kConversationSelect) + where);
  stmt.bindAll(values);
  if (!stmt.step()) return std::nullopt;
  return fromRow(stmt);
}

void requireMember(Db& db, std::int64_t member) {
  if (!db.scalar("SELECT 1 FROM members WHERE id = ?", {member})) {
    throw ApiError(kNotFound, "会员不存在", "회원을 찾을 수 없습니다");
  }
}

// An empty path stays empty and an https address is kept as it is. Anything else gets the origin
// put in front, so "/img/a.png" becomes origin + "/img/a.png".
std::string mediaUrl(const std::string& origin, const std::string& path) {
  if (path.empty() || path.rfind("https://", 0) == 0) return path;
  return origin + path;
}

// The mark moves forward only: with 50 stored, a late call with 42 leaves 50. A first row starts
// with active 0, while an update leaves the active flag alone.
void markRead(Db& db, std::int64_t conversation, std::int64_t member, std::int64_t upTo) {
  db.exec(
      "INSERT INTO chat_reads (conversation_id, member_id, read_m_id, active) VALUES (?, ?, ?, 0) "
      "ON CONFLICT (conversation_id, member_id) DO UPDATE SET read_m_id = MAX(read_m_id, excluded.read_m_id)",
      {conversation, member, upTo});
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which gives one per
// character. "안녕" is 6 bytes and counts as 2.
std::size_t utf8Chars(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

void createChatSchema(Db& db) {
  for (auto sql : kChatSchema) db.exec(sql);
}

void dropChatSchema(Db& db) {
  for (auto table : kChatTables) db.exec("DROP TABLE IF EXISTS " + std::string(table));
}

// Takes the first non-empty of nickname, truename and username. An unknown member gives an empty
// name, not an error, so a list still renders.
std::string chatMemberName(Db& db, std::int64_t member) {
  return db
      .scalarText(
          "SELECT CASE WHEN nickname <> '' THEN nickname WHEN truename <> '' THEN truename ELSE username END "
          "FROM members WHERE id = ?",
          {member})
      .value_or("");
}

std::string chatTimeText(std::int64_t seconds, std::int64_t now) {
  // Yanbian keeps China Standard Time all year.
  auto local = [](std::int64_t s) {
    // Shifting by 8 hours and then reading the result as UTC gives local time whatever time zone
    // the host is set to.
    std::time_t t = static_cast<std::time_t>(s + 8 * 3600);
    std::tm parts{};
    gmtime_r(&t, &parts);
    return parts;
  };
  auto when = local(seconds);
  auto today = local(now);
  char buffer[32];
  // Compares calendar days, not elapsed time: with now at 00:00, a message one second older shows
  // as "MM-DD 23:59". The year is compared as well, or the same day of another year would pass for
  // today.
  bool sameDay = when.tm_year == today.tm_year && when.tm_yday == today.tm_yday;
  std::strftime(buffer, sizeof buffer, sameDay ? "%H:%M" : "%m-%d %H:%M", &when);
  return buffer;
}

// Trims before measuring, so padding does not count towards the limit, and returns the trimmed
// text, which is what gets stored.
std::string checkedChatMessage(const std::string& text) {
  auto message = trimBlank(text);
  if (message.empty()) throw ApiError(kBadRequest, "消息不能为空", "메시지를 입력해 주세요");
  if (utf8Chars(message) > kChatMessageMaxChars) {
    throw ApiError(kBadRequest, "消息过长，最多 2000 字", "메시지가 너무 깁니다 (최대 2000자)");
  }
  return message;
}

// The peer id is required even when a key is given, and the two must agree. With a key, itemId
// plays no part in the lookup; without one, the pair and the item select the row.
std::optional<Conversation> findConversation(Db& db, std::int64_t me, const ChatPeer& peer) {
  if (peer.peer <= 0) throw missingParameter("peer_member_id");
  if (peer.peer == me) throw invalidParameter("peer_member_id");
  if (!peer.key.empty()) {
    auto found = one(db, "WHERE conv_key = ?", {peer.key});
    if (!found) throw ApiError(kNotFound, "会话不存在", "대화를 찾을 수 없습니다");
    // Must come before the peer check. For someone outside the conversation, other(me) returns
    // memberA, so an outsider naming memberA as peer would pass that check alone.
    if (found->memberA != me && found->memberB != me) throw notYours();
    if (found->other(me) != peer.peer) throw invalidParameter("peer_member_id");
    return found;
  }
  // Same ordering as the insert in openConversation: members 7 and 3 are looked up as member_a 3
  // and member_b 7.
  return one(db, "WHERE member_a = ? AND member_b = ? AND item_id = ?",
             {std::min(me, peer.peer), std::max(me, peer.peer), peer.itemId});
}

Conversation openConversation(Db& db, std::int64_t me, const ChatPeer& peer, std::int64_t now) {
  // An existing conversation is returned as stored. The peer and item checks below are not
  // repeated for it, and a sale scene passed now is ignored.
  if (auto found = findConversation(db, me, peer)) return *found;
  requireMember(db, peer.peer);
  if (peer.itemId != 0) {
    auto seller = db.scalar("SELECT member_id FROM items WHERE id = ?", {peer.itemId});
    if (!seller) throw ApiError(kNotFound, "商品不存在", "상품을 찾을 수 없습니다");
    // The item must belong to one of the two, so a conversation cannot be started about a third
    // member's item.
    if (*seller != me && *seller != peer.peer) throw invalidParameter("items_id");
  }
  // A scene is kept only with an item, where an empty one becomes "personal_used". Without an item
  // it is stored empty, whatever the request said.
  auto scene = peer.itemId != 0 ? (peer.saleScene.empty() ? "personal_used" : peer.saleScene) : "";
  db.exec(
      "INSERT INTO chat_conversations (conv_key, member_a, member_b, item_id, sale_scene, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {"c" + randomHex(8), std::min(me, peer.peer), std::max(me, peer.peer), peer.itemId, std::string(scene),
       now});
  // Reads the row back by lastInsertId, so no other insert may come between this and the one
  // above.
  return *one(db, "WHERE id = ?", {db.lastInsertId()});
}

SentMessage sendChatMessage(Db& db, std::int64_t from, const ChatPeer& peer, const ChatText& text,
                            std::int64_t now) {
  // Checked before the transaction starts, so a blank or overlong message does not open a
  // conversation.
  auto message = checkedChatMessage(text.message);
  Transaction tx(db);
  auto conversation = openConversation(db, from, peer, now);
  db.exec(
      "INSERT INTO chat_messages (conversation_id, from_member, message, message_type, media_path, "
      "created_at) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {conversation.id, from, message, text.type, text.mediaPath, now});
  // Taken before markRead, whose own insert into chat_reads can change the last insert id.
  auto id = db.lastInsertId();
  // Sending also marks the peer's earlier messages as read for the sender, since the mark covers
  // everything up to this id.
  markRead(db, conversation.id, from, id);
  tx.commit();
  return {id, conversation.key};
}

// Picks one of two queries by sinceId. With messages 1 to 200, sinceId 0 and limit 160 give 41 to
// 200, because the inner query takes the newest and the outer one turns them oldest first. With
// sinceId 50 and limit 100 the result is 51 to 150, and the caller goes on from 150.
json pullChatMessages(Db& db, const std::string& origin, std::int64_t me, const ChatPeer& peer,
                      std::int64_t sinceId, std::int64_t limit, std::int64_t now) {
  json messages = json::array();
  auto conversation = findConversation(db, me, peer);
  // Nothing has been said yet, which is no error. The caller gets its own sinceId back, and no
  // conversation_key.
  if (!conversation) return {{"messages", messages}, {"last_m_id", sinceId}};
  // A full pull shows the newest messages; an incremental one continues after sinceId.
  auto stmt = db.prepare(
      sinceId > 0
          ? "SELECT m_id, from_member, message, message_type, media_path, created_at FROM chat_messages "
            "WHERE conversation_id = ? AND m_id > ? ORDER BY m_id LIMIT ?"
          : "SELECT * FROM (SELECT m_id, from_member, message, message_type, media_path, created_at "
            "FROM chat_messages WHERE conversation_id = ? AND m_id > ? ORDER BY m_id DESC LIMIT ?) "
            "ORDER BY m_id");
  // Both queries take the same three values in the same order, so one bind serves either.
  stmt.bindAll({conversation->id, sinceId, limit});
  // Starts at sinceId, so a pull that finds nothing new leaves the caller's position unchanged.
  std::int64_t last = sinceId;
  while (stmt.step()) {
    auto from = stmt.i64(1);
    json record = {{"m_id", stmt.i64(0)},
                   {"message", stmt.text(2)},
                   {"from_member_id", from},
                   {"from_name", chatMemberName(db, from)},
                   {"from_avatar", avatarUrl(origin, from)},
                   {"is_self", from == me ? 1 : 0},
                   {"time_text", chatTimeText(stmt.i64(5), now)},
                   {"message_type", stmt.text(3)}};
    if (auto path = stmt.text(4); !path.empty()) {
      auto url = mediaUrl(origin, path);
      record["media"] = {{"url", url}, {"raw_url", url}};
    }
    last = std::max(last, stmt.i64(0));
    messages.push_back(std::move(record));
  }
  // The mark is a single id, so older messages that the limit left out of a full pull count as
  // read too. At 0 there is nothing to mark.
  if (last > 0) markRead(db, conversation->id, me, last);
  return {{"messages", std::move(messages)}, {"last_m_id", last}, {"conversation_key", conversation->key}};
}

// The inner join on the newest message drops conversations that have none, so one that was opened
// but not used stays out of the list. The left join on items keeps those without an item or whose
// item row is gone.
json chatConversationList(Db& db, const std::string& origin, std::int64_t me, std::int64_t limit, bool korean,
                          std::int64_t now) {
  auto stmt = db.prepare(
      "SELECT c.id, c.conv_key, c.member_a, c.member_b, c.item_id, c.sale_scene, m.message, m.created_at, "
      "m.message_type, "
      "(SELECT COUNT(*) FROM chat_messages u WHERE u.conversation_id = c.id AND u.from_member <> ? AND "
      " u.m_id > COALESCE((SELECT read_m_id FROM chat_reads r WHERE r.conversation_id = c.id AND "
      " r.member_id = ?), 0)), "
      "i.common_id, i.title_zh, i.title_ko, i.trade_status "
      "FROM chat_conversations c JOIN chat_messages m ON m.m_id = "
      " (SELECT MAX(m_id) FROM chat_messages WHERE conversation_id = c.id) "
      "LEFT JOIN items i ON i.id = c.item_id "
      "WHERE c.member_a = ? OR c.member_b = ? ORDER BY m.m_id DESC LIMIT ?");
  // In order: not sent by me, my read mark, me as member_a, me as member_b, and the limit.
  stmt.bindAll({me, me, me, me, limit});
  json items = json::array();
  while (stmt.step()) {
    Conversation c{stmt.i64(0), stmt.text(1), stmt.i64(2), stmt.i64(3), stmt.i64(4), stmt.text(5)};
    auto other = c.other(me);
    json record = {
        {"id", c.key},
        {"conversation_key", c.key},
        {"member_id", std::to_string(other)},
        {"member_name", chatMemberName(db, other)},
        {"avatar", avatarUrl(origin, other)},
        {"last_message", stmt.text(8) == "image" ? std::string(korean ? "[사진]" : "[图片]") : stmt.text(6)},
        {"display_time", chatTimeText(stmt.i64(7), now)},
        {"unread_count", stmt.i64(9)},
        {"unread", stmt.i64(9) > 0 ? 1 : 0}};
    // common_id is NULL when the left join found no item row. The record then has no "item" at
    // all.
    if (c.itemId != 0 && !stmt.isNull(10)) {
      record["item"] = {{"items_id", std::to_string(c.itemId)},
                        {"items_commonid", std::to_string(stmt.i64(10))},
                        {"sale_scene", c.saleScene},
                        {"title", stmt.text(korean ? 12 : 11)},
                        {"status", stmt.text(13)}};
    }
    items.push_back(std::move(record));
  }
  return items;
}

// Creates the row with read id 0 when there is none, so that switching active does not mark
// messages as read. An existing row keeps its read id.
void setConversationActive(Db& db, std::int64_t me, const ChatPeer& peer, bool active) {
  auto conversation = findConversation(db, me, peer);
  if (!conversation) return;
  db.exec(
      "INSERT INTO chat_reads (conversation_id, member_id, read_m_id, active) VALUES (?, ?, 0, ?) "
      "ON CONFLICT (conversation_id, member_id) DO UPDATE SET active = excluded.active",
      {conversation->id, me, std::int64_t{active ? 1 : 0}});
}

// Same unread rule as the list, summed over the member's conversations with no limit on their
// number. A conversation without a read row uses 0, so the peer's messages there all count.
std::int64_t unreadChatCount(Db& db, std::int64_t me) {
  return db
      .scalar(
          "SELECT COUNT(*) FROM chat_messages m JOIN chat_conversations c ON c.id = m.conversation_id "
          "WHERE (c.member_a = ? OR c.member_b = ?) AND m.from_member <> ? AND m.m_id > "
          "COALESCE((SELECT read_m_id FROM chat_reads r WHERE r.conversation_id = c.id AND r.member_id = ?), "
          "0)",
          {me, me, me, me})
      .value_or(0);
}

// Newest by message id, not by time, so two messages in the same second still have a clear order.
std::optional<LatestChat> latestIncomingChat(Db& db, std::int64_t me) {
  auto stmt = db.prepare(
      "SELECT m.from_member, m.message, m.created_at FROM chat_messages m "
      "JOIN chat_conversations c ON c.id = m.conversation_id "
      "WHERE (c.member_a = ? OR c.member_b = ?) AND m.from_member <> ? ORDER BY m.m_id DESC LIMIT 1");
  stmt.bindAll({me, me, me});
  if (!stmt.step()) return std::nullopt;
  return LatestChat{chatMemberName(db, stmt.i64(0)) + ": " + stmt.text(1), stmt.i64(2)};
}

}  // namespace vorlane::dev
