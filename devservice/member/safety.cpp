/*
 * Builds the lists of a member's blocks and reports as JSON, and releases blocks. Both lists join
 * their rows with optional data, then pass titles, reasons and times through the same helpers,
 * which choose the reader's language and fall back to the stored text. Every query is bound to the
 * member id, which the caller must already have established. Nothing is cached, so a list reflects
 * the tables at the time of the call.
 */
#include "member/safety.hpp"

#include <ctime>

#include "infra/api_request.hpp"

namespace vorlane::dev {

namespace {

// Yanbian keeps China Standard Time all year.
std::string dayTime(std::int64_t seconds) {
  // The offset is added by hand and the result formatted as UTC, so the host's own time zone has
  // no effect. For example, 0 gives "1970-01-01 08:00".
  std::time_t local = static_cast<std::time_t>(seconds + 8 * 3600);
  std::tm parts{};
  gmtime_r(&local, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &parts);
  return buffer;
}

// A market item's title in the reader's language when the content is still listed,
// else the title stored with the block or report.
std::string contentTitle(Db& db, const std::string& type, const std::string& id, const std::string& stored,
                         bool korean) {
  // Only these two types are looked up in items; for another type the id could match an unrelated
  // item.
  if (type != "personal_used" && type != "used") return stored;
  auto itemId = parseWholeNumber(id);
  // The content id is kept as text, so one that is not a whole number falls back to the stored
  // title.
  if (!itemId) return stored;
  auto title = db.scalarText(
      korean ? "SELECT title_ko FROM items WHERE id = ?" : "SELECT title_zh FROM items WHERE id = ?",
      {*itemId});
  // Covers both a deleted item and one with an empty title in this language.
  return title && !title->empty() ? *title : stored;
}

// One of the market's own reasons reads in the reader's language; a reason of the member's own
// words reads as written.
std::string reasonText(const std::string& stored, bool korean) {
  // The stored text may be in either language, whichever the page sent. A stored "隐藏卖家内容" reads
  // "판매자 콘텐츠 숨김" for a Korean reader. The match is exact, so rewording a constant leaves older
  // rows untranslated.
  for (const auto& reason : {kReportReason, kBlockReason}) {
    if (stored == reason.zh || stored == reason.ko) return korean ? reason.ko : reason.zh;
  }
  return stored;
}

}  // namespace

json memberBlocks(Db& db, std::int64_t member, bool korean) {
  // The LEFT JOIN keeps a block whose target no longer has a member row; the final '' keeps the
  // name from being NULL then.
  auto stmt = db.prepare(
      "SELECT b.id, b.target_id, b.target_name, b.reason, b.content_type, b.content_id, b.content_title, "
      "b.created_at, COALESCE(NULLIF(m.nickname, ''), NULLIF(m.truename, ''), m.username, '') "
      "FROM blocks b LEFT JOIN members m ON m.id = b.target_id "
      "WHERE b.member_id = ? ORDER BY b.created_at DESC, b.id DESC");
  stmt.bindAll({member});
  json list = json::array();
  while (stmt.step()) {
    // The name saved with the block wins; the member's current name is used only when none was
    // saved.
    auto name = stmt.text(2).empty() ? stmt.text(8) : stmt.text(2);
    list.push_back(
        {{"block_id", stmt.i64(0)},
         {"target_author_id", stmt.i64(1)},
         {"target_author_name", name},
         {"reason", reasonText(stmt.text(3), korean)},
         {"content_type", stmt.text(4)},
         {"content_id", stmt.text(5)},
         {"target_content_title", contentTitle(db, stmt.text(4), stmt.text(5), stmt.text(6), korean)},
         {"block_state", 1},
         {"created_at", stmt.i64(7)},
         {"created_at_text", dayTime(stmt.i64(7))}});
  }
  return list;
}

// The member condition makes another member's block id match no row, so it returns false just as
// an unknown id does.
bool releaseMemberBlock(Db& db, std::int64_t member, std::int64_t blockId) {
  return db.exec("DELETE FROM blocks WHERE id = ? AND member_id = ?", {blockId, member}) > 0;
}

json memberReports(Db& db, std::int64_t member, bool korean) {
  // A report without a review row reads as state 1 with empty messages, which is what seedSettings
  // relies on for open reports. A report is listed once as long as it has at most one review row.
  auto stmt = db.prepare(
      "SELECT r.id, r.reason, r.content_type, r.content_id, r.content_title, r.content_text, r.author_name, "
      "r.created_at, COALESCE(v.state, 1), COALESCE(v.message_zh, ''), COALESCE(v.message_ko, '') "
      "FROM reports r LEFT JOIN report_reviews v ON v.report_id = r.id "
      "WHERE r.member_id = ? ORDER BY r.created_at DESC, r.id DESC");
  stmt.bindAll({member});
  json list = json::array();
  while (stmt.step()) {
    auto state = stmt.i64(8);
    list.push_back({{"inform_id", stmt.i64(0)},
                    {"inform_items_name", contentTitle(db, stmt.text(2), stmt.text(3), stmt.text(4), korean)},
                    {"inform_store_name", stmt.text(6)},
                    {"inform_subject_content", reasonText(stmt.text(1), korean)},
                    {"inform_content", stmt.text(5)},
                    {"inform_type", stmt.text(2)},
                    {"inform_state", state},
                    {"inform_datetime", stmt.i64(7)},
                    {"inform_datetime_text", dayTime(stmt.i64(7))},
                    {"inform_handle_message", korean ? stmt.text(10) : stmt.text(9)}});
  }
  return list;
}

}  // namespace vorlane::dev
