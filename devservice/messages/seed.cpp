#include "messages/seed.hpp"

#include <string>
#include <vector>

#include "auth/members.hpp"
#include "infra/secrets.hpp"

namespace vorlane::dev {

namespace {

struct Line {
  bool fromFirst;  // sent by the first member of the conversation
  std::string text;
  std::string type = "text";
  bool picture = false;  // carries the item's first picture
};

// One conversation between `first` and `second`, optionally about an item; the lines' times run up to
// `endAgo` seconds before now; lines at or after `readUpTo` stay unread for their receiver.
void conversation(Db& db, std::int64_t now, std::int64_t first, std::int64_t second, std::int64_t item,
                  const std::vector<Line>& lines, std::int64_t endAgo, std::size_t readUpTo) {
  db.exec(
      "INSERT INTO chat_conversations (conv_key, member_a, member_b, item_id, sale_scene, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {"c" + randomHex(8), std::min(first, second), std::max(first, second), item,
       std::string(item ? "personal_used" : ""), now - endAgo - 600});
  auto id = db.lastInsertId();
  std::string picture;
  if (item) {
    auto category = db.scalar("SELECT category_id FROM items WHERE id = ?", {item}).value_or(0);
    picture = itemImageUrl("", category, item, 1, "mid");
  }
  std::int64_t readFirst = 0, readSecond = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const auto& line = lines[n];
    auto from = line.fromFirst ? first : second;
    auto at = now - endAgo - static_cast<std::int64_t>(lines.size() - n) * 90;
    db.exec(
        "INSERT INTO chat_messages (conversation_id, from_member, message, message_type, media_path, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?)",
        {id, from, line.text, line.picture ? std::string("image") : line.type,
         line.picture ? picture : std::string(), at});
    auto mId = db.lastInsertId();
    // Everyone has read what they sent, and the receiver what came before readUpTo.
    (line.fromFirst ? readFirst : readSecond) = mId;
    if (n < readUpTo) (line.fromFirst ? readSecond : readFirst) = mId;
  }
  for (auto [member, read] : {std::pair{first, readFirst}, std::pair{second, readSecond}}) {
    db.exec("INSERT INTO chat_reads (conversation_id, member_id, read_m_id, active) VALUES (?, ?, ?, 0)",
            {id, member, read});
  }
}

std::int64_t firstItemOf(Db& db, std::int64_t seller, const char* status) {
  return db
      .scalar("SELECT id FROM items WHERE member_id = ? AND trade_status = ? ORDER BY id LIMIT 1",
              {seller, std::string(status)})
      .value_or(0);
}

}  // namespace

void seedMessages(Db& db, std::int64_t now) {
  for (std::int64_t member = 1; member <= 5; ++member) {
    // A buyer's questions to a neighbour selling something, with a picture and one unread answer.
    auto item = db.scalar(
                      "SELECT id FROM items WHERE member_id > 5 AND trade_status = 'available' "
                      "ORDER BY id LIMIT 1 OFFSET ?",
                      {member * 3})
                    .value_or(0);
    auto seller = db.scalar("SELECT member_id FROM items WHERE id = ?", {item}).value_or(0);
    if (seller) {
      conversation(db, now, member, seller, item,
                   {{true, "你好，这个还在吗？"},
                    {false, "在的，可以来看看。"},
                    {false, "实物照片", "image", true},
                    {true, "价格还能再商量吗？"},
                    {false, "<b>周末</b>可以自取，价格好说。"}},
                   1800 * member, 4);
    }
    // Two demo members who chat in Korean, with no item.
    auto friendId = member % 5 + 1;
    if (member < friendId) {
      conversation(db, now, member, friendId, 0,
                   {{false, "안녕하세요! 모아산 사진 잘 봤어요."}, {true, "谢谢！下次一起去吧。"}}, 86400, 2);
    }
    // A finished sale: the conversation can still be read but not continued.
    if (auto sold = firstItemOf(db, member, "sold")) {
      auto buyer = member % 5 + 1;
      conversation(db, now, buyer, member, sold, {{true, "东西收到了，谢谢！"}, {false, "不客气～"}},
                   3 * 86400, 2);
    }
    db.exec(
        "INSERT INTO notices (member_id, category, title_zh, title_ko, preview_zh, preview_ko, created_at, "
        "unread) VALUES (?, 'system', ?, ?, ?, ?, ?, 1), (?, 'activity', ?, ?, ?, ?, ?, 0)",
        {member, "<b>重要</b>：账号实名认证", "<b>중요</b>: 계정 실명 인증",
         "请在 <a href=\"https://example.invalid/verify\">设置</a> 中完成实名认证。",
         "<a href=\"https://example.invalid/verify\">설정</a>에서 실명 인증을 완료해 주세요.", now - 300,
         member, "端午<i>特惠</i>", "단오 <i>특가</i>", "<p>粽子 8 折&nbsp;起</p>",
         "<p>쫑쯔 20% 할인&nbsp;부터</p>", now - 5 * 86400});
  }
}

}  // namespace vorlane::dev
