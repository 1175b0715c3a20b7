/*
 * Seeds reports, their reviews and a few blocks for the demo members. The tables name items and
 * sellers by position, not id, and two queries over the available items of other members turn
 * positions into rows. Reports wrap around when items are few, while blocks without a matching
 * seller are skipped. The market's items and members must therefore be in place before it runs, or
 * there is nothing to point at.
 */
#include "member/seed_settings.hpp"

#include <string>
#include <vector>

#include "member/safety.hpp"

namespace vorlane::dev {

namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

struct Text {
  std::string zh;
  std::string ko;
};

// One report to insert, plus a review row when state is not 1.
struct SeededReport {
  std::int64_t member;
  std::size_t item;  // position among the other members' items
  std::int64_t state;
  // Used only when state is not 1; open reports leave it empty.
  Text answer;
  // Seconds before now; the review is dated at half this age.
  std::int64_t age;
};

// Goes with state 2 in kReports, as kCancelled goes with state 3.
const Text kHandled = {"已核实并下架相关内容，感谢您的举报。",
                       "확인 후 해당 콘텐츠를 내렸습니다. 신고해 주셔서 감사합니다."};
const Text kCancelled = {"未发现违规内容，举报已关闭。", "위반 내용이 확인되지 않아 신고를 종료했습니다."};

// The positions 0 to 10 occur once each, so with eleven or more items no two reports name the same
// one.
const std::vector<SeededReport> kReports = {
    {1, 0, 1, {}, 3 * kHour},      {1, 3, 2, kHandled, 4 * kDay},     {1, 7, 3, kCancelled, 9 * kDay},
    {2, 1, 2, kHandled, 2 * kDay}, {2, 5, 1, {}, 6 * kHour},          {3, 2, 1, {}, 1 * kDay},
    {3, 9, 2, kHandled, 5 * kDay}, {4, 4, 1, {}, 8 * kHour},          {5, 6, 1, {}, 2 * kHour},
    {5, 8, 2, kHandled, 3 * kDay}, {5, 10, 3, kCancelled, 11 * kDay},
};

struct SeededBlock {
  std::int64_t member;
  std::size_t seller;  // position among the other members with listed items, most items first
  std::int64_t age;
};

// Member 1 keeps an open market: the market's own runs start from it.
const std::vector<SeededBlock> kBlocks = {{5, 0, 2 * kDay}, {5, 1, 6 * kDay}, {4, 2, kDay}};

// Carries the seller's name along, because reports and blocks store it as text beside the id.
struct Item {
  std::int64_t id;
  std::int64_t seller;
  std::string title;
  std::string sellerName;
  bool chinese;  // listed for Chinese readers
};

// Listed items of members outside the demo five, newest first.
std::vector<Item> othersItems(Db& db) {
  auto stmt = db.prepare(
      "SELECT i.id, i.member_id, i.title_zh, COALESCE(NULLIF(m.nickname, ''), NULLIF(m.truename, ''), "
      "m.username), i.content_lang = 'zh' FROM items i JOIN members m ON m.id = i.member_id "
      "WHERE i.member_id > 5 AND i.trade_status = 'available' ORDER BY i.added_at DESC, i.id DESC");
  std::vector<Item> items;
  while (stmt.step())
    items.push_back({stmt.i64(0), stmt.i64(1), stmt.text(2), stmt.text(3), stmt.i64(4) != 0});
  return items;
}

// Ties in the item count are broken by the lower member id, so a position in kBlocks leads to the
// same seller on each run over the same data.
std::vector<std::int64_t> sellersByItems(Db& db) {
  auto stmt = db.prepare(
      "SELECT member_id FROM items WHERE member_id > 5 AND trade_status = 'available' "
      "GROUP BY member_id ORDER BY COUNT(*) DESC, member_id ASC");
  std::vector<std::int64_t> sellers;
  while (stmt.step()) sellers.push_back(stmt.i64(0));
  return sellers;
}

}  // namespace

void seedSettings(Db& db, std::int64_t now) {
  auto items = othersItems(db);
  // Also guards the modulo below, which would divide by zero.
  if (items.empty()) return;
  for (const auto& report : kReports) {
    // Wraps the position when there are fewer items: with 4 items, position 10 becomes 10 % 4 = 2.
    const auto& item = items[report.item % items.size()];
    db.exec(
        "INSERT INTO reports (member_id, action_type, reason, content_type, content_id, content_title, "
        "content_text, author_id, author_name, route, created_at) "
        "VALUES (?, 'report', ?, 'personal_used', ?, ?, '', ?, ?, '/', ?)",
        {report.member, std::string(kReportReason.zh), std::to_string(item.id), item.title, item.seller,
         item.sellerName, now - report.age});
    // State 1 gets no review row, because memberReports reads a missing one as 1. The review takes
    // its report from lastInsertId, so no other insert may come between the two.
    if (report.state != 1) {
      db.exec(
          "INSERT INTO report_reviews (report_id, state, message_zh, message_ko, reviewed_at) "
          "VALUES (?, ?, ?, ?, ?)",
          {db.lastInsertId(), report.state, report.answer.zh, report.answer.ko, now - report.age / 2});
    }
  }
  auto sellers = sellersByItems(db);
  for (const auto& block : kBlocks) {
    // With few sellers the block is dropped instead of wrapped, since wrapping could block the
    // same seller twice for one member.
    if (block.seller >= sellers.size()) continue;
    auto seller = sellers[block.seller];
    // The block names an item the default language's market lists.
    const Item* named = nullptr;
    for (const auto& item : items) {
      // Items run newest first, so the seller's newest one is taken and replaced only by their
      // newest Chinese one. For ko, zh, zh the second is chosen; for ko, ko the first stays.
      if (item.seller == seller && (named == nullptr || (item.chinese && !named->chinese))) named = &item;
    }
    // sellersByItems does not join members but othersItems does, so a seller without a member row
    // would have no item here.
    if (named == nullptr) continue;
    // OR IGNORE lets a block that collides with an existing unique row be skipped without failing
    // the seeding.
    db.exec(
        "INSERT OR IGNORE INTO blocks (member_id, target_id, target_name, reason, content_type, content_id, "
        "content_title, route, created_at) VALUES (?, ?, ?, ?, 'personal_used', ?, ?, '/', ?)",
        {block.member, seller, named->sellerName, std::string(kBlockReason.zh), std::to_string(named->id),
         named->title, now - block.age});
  }
}

}  // namespace vorlane::dev
