// member_message_center: the member's notices by category.
#include <ctime>

#include "state.hpp"

namespace vorlane::dev {

namespace {

// Also fixes what the total covers: a notice filed under a category outside this list is neither
// shown nor counted.
constexpr const char* kCategories[] = {"system", "interaction", "activity", "mall", "community"};

// Yanbian keeps China Standard Time all year.
std::string displayTime(std::int64_t seconds) {
  // The 8 hours are added before gmtime_r, so the host's own time zone plays no part: 0 gives
  // 1970-01-01 08:00.
  std::time_t local = static_cast<std::time_t>(seconds + 8 * 3600);
  std::tm parts{};
  gmtime_r(&local, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &parts);
  return buffer;
}

ApiReply summary(Context& ctx) {
  auto member = ctx.requireMember();
  json categories = json::object();
  std::int64_t total = 0;
  for (const char* key : kCategories) {
    auto count =
        ctx.db
            .scalar("SELECT COUNT(*) FROM notices WHERE member_id = ? AND category = ? AND unread = 1",
                    {member, std::string(key)})
            .value_or(0);
    // A category without notices keeps these empty values and has no title field.
    json entry = {{"count", count}, {"preview", ""}, {"display_time", ""}};
    // The preview is the newest notice whether read or not, so a count of 0 can come with a
    // preview; equal times go to the higher id.
    auto latest = ctx.db.prepare(
        "SELECT title_zh, title_ko, preview_zh, preview_ko, created_at FROM notices "
        "WHERE member_id = ? AND category = ? ORDER BY created_at DESC, id DESC LIMIT 1");
    latest.bindAll({member, std::string(key)});
    if (latest.step()) {
      entry["title"] = latest.text(ctx.ko() ? 1 : 0);
      entry["preview"] = latest.text(ctx.ko() ? 3 : 2);
      entry["display_time"] = displayTime(latest.i64(4));
    }
    total += count;
    categories[key] = std::move(entry);
  }
  return ApiReply::of({{"categories", std::move(categories)}, {"total", total}});
}

}  // namespace

void registerMemberMessageCenter(Router& router) { router["member_message_center/summary"] = summary; }

}  // namespace vorlane::dev
