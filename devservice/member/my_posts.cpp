/*
 * Holds the checks and texts shared by the pages where members manage their own posts. The checks
 * throw an ApiError or invalidParameter at the first problem, so a caller that gets past them can
 * go on to write.
 */
#include "member/my_posts.hpp"

namespace vorlane::dev {

namespace {

constexpr std::size_t kTitleChars = 120;
constexpr std::size_t kBodyChars = 5000;
constexpr double kMaxPrice = 100000000;

std::size_t codePoints(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

// A UTF-8 character takes up to four bytes, hence chars * 4 for the first bound; the exact count
// follows. A title of 160 Chinese characters is 480 bytes, within 120 * 4, but is refused here.
std::string limitedText(const Context& ctx, const std::string& name, std::size_t chars) {
  auto value = ctx.req.required(name, chars * 4);
  if (codePoints(value) > chars) throw invalidParameter(name);
  return value;
}

}  // namespace

PostEdit readPostEdit(const Context& ctx, bool withPrice) {
  PostEdit edit;
  edit.title = limitedText(ctx, "title", kTitleChars);
  edit.body = limitedText(ctx, "body", kBodyChars);
  if (withPrice) edit.price = ctx.req.price("price", kMaxPrice);
  edit.regionId = ctx.req.requiredId("area_id");
  if (!ctx.db.scalar("SELECT id FROM regions WHERE id = ?", {edit.regionId})) {
    throw invalidParameter("area_id");
  }
  return edit;
}

void requireOwnEntry(std::optional<std::int64_t> owner, std::int64_t member) {
  if (!owner) throw ApiError(kNotFound, "内容不存在或已删除", "게시물이 없거나 삭제되었습니다");
  if (*owner != member) {
    throw ApiError(kRefused, "只能管理自己发布的内容", "본인이 올린 게시물만 관리할 수 있습니다");
  }
}

void requireBumpAllowed(std::int64_t sortTime, std::int64_t now) {
  auto wait = sortTime + kBumpCooldownSeconds - now;
  if (wait <= 0) return;
  // Rounds up, so the member is not told to return too early: 61 seconds left gives 2 minutes, 1
  // second gives 1.
  auto minutes = std::to_string((wait + 59) / 60);
  throw ApiError(kTooMany, "擦亮过于频繁，请 " + minutes + " 分钟后再试",
                 minutes + "분 후에 다시 끌어올릴 수 있습니다");
}

// The LEFT JOIN keeps a region without a parent, whose name then stands alone. An unknown id gives
// an empty text.
std::string placeText(Db& db, std::int64_t regionId, bool korean) {
  auto stmt = db.prepare(
      "SELECT r.name_zh, r.name_ko, t.name_zh, t.name_ko FROM regions r "
      "LEFT JOIN regions t ON t.id = r.parent_id "
      "WHERE r.id = ?");
  stmt.bindAll({regionId});
  if (!stmt.step()) return "";
  auto own = stmt.text(korean ? 1 : 0);
  if (stmt.isNull(2)) return own;
  return stmt.text(korean ? 3 : 2) + " " + own;
}

}  // namespace vorlane::dev
