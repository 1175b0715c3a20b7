// member_message_center: the member's notices by category, their chat conversations and the unread summary.
#include <algorithm>
#include <ctime>

#include "member/member_settings.hpp"
#include "messages/chat.hpp"
#include "messages/wiring.hpp"

namespace vorlane::dev {

namespace {

// The summary has one entry for each of these, and categoryOf accepts no other value.
constexpr const char* kCategories[] = {"system", "interaction", "activity", "mall", "community"};

// Yanbian keeps China Standard Time all year.
std::string displayTime(std::int64_t seconds) {
  // Adding 8 hours and formatting as UTC makes the result independent of the host's time zone: 0
  // gives "1970-01-01 08:00".
  std::time_t local = static_cast<std::time_t>(seconds + 8 * 3600);
  std::tm parts{};
  gmtime_r(&local, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &parts);
  return buffer;
}

// Refuses an unknown category before a query runs, so a misspelt one is an error and not an empty
// list.
std::string categoryOf(const ApiRequest& req) {
  auto type = req.required("type", 40);
  if (std::find_if(std::begin(kCategories), std::end(kCategories),
                   [&](const char* key) { return type == key; }) == std::end(kCategories)) {
    throw invalidParameter("type");
  }
  return type;
}

// Builds one entry per category. The count covers unread notices, while title, preview and time
// come from the newest notice whether read or not, so a count of 0 can stand beside a preview. A
// category without notices has no title.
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
    json entry = {{"count", count}, {"preview", ""}, {"display_time", ""}};
    // Stays 0 when there is no notice, so a chat message with a real timestamp then supplies the
    // preview.
    std::int64_t latestAt = 0;
    auto latest = ctx.db.prepare(
        "SELECT title_zh, title_ko, preview_zh, preview_ko, created_at FROM notices "
        "WHERE member_id = ? AND category = ? ORDER BY created_at DESC, id DESC LIMIT 1");
    latest.bindAll({member, std::string(key)});
    if (latest.step()) {
      entry["title"] = latest.text(ctx.ko() ? 1 : 0);
      entry["preview"] = latest.text(ctx.ko() ? 3 : 2);
      latestAt = latest.i64(4);
      entry["display_time"] = displayTime(latestAt);
    }
    // Conversations belong to "interaction": their unread messages count there too.
    if (std::string_view(key) == "interaction") {
      // Added before `total` is updated below, so unread chat is part of the overall total as
      // well.
      count += unreadChatCount(ctx.db, member);
      entry["count"] = count;
      // The newer of notice and chat supplies preview and time, and a tie goes to the chat. With a
      // notice at 1000 and a chat message at 1000, the chat preview shows, while the notice's
      // title remains.
      if (auto chat = latestIncomingChat(ctx.db, member); chat && chat->at >= latestAt) {
        entry["preview"] = chat->preview;
        entry["display_time"] = displayTime(chat->at);
      }
    }
    total += count;
    categories[key] = std::move(entry);
  }
  return ApiReply::of({{"categories", std::move(categories)}, {"total", total}});
}

// Lists read and unread notices alike and changes neither. Notices with the same created_at are
// ordered by id, so a row does not move between pages from one request to the next.
ApiReply items(Context& ctx) {
  auto member = ctx.requireMember();
  auto type = categoryOf(ctx.req);
  auto page = ctx.req.integer("page", 1, 1, 100000);
  auto size = ctx.req.integer("page_size", 30, 1, 100);
  auto total =
      ctx.db.scalar("SELECT COUNT(*) FROM notices WHERE member_id = ? AND category = ?", {member, type})
          .value_or(0);
  auto stmt = ctx.db.prepare(
      "SELECT id, title_zh, title_ko, preview_zh, preview_ko, created_at, unread FROM notices "
      "WHERE member_id = ? AND category = ? ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?");
  // Page 3 with 30 per page skips (3 - 1) * 30 = 60 rows. Pages start at 1, so the offset cannot
  // be negative.
  stmt.bindAll({member, type, size, (page - 1) * size});
  json list = json::array();
  while (stmt.step()) {
    list.push_back({{"id", std::to_string(stmt.i64(0))},
                    {"type", type},
                    {"title", stmt.text(ctx.ko() ? 2 : 1)},
                    {"preview", stmt.text(ctx.ko() ? 4 : 3)},
                    {"display_time", displayTime(stmt.i64(5))},
                    {"created_at", stmt.i64(5)},
                    {"unread", stmt.i64(6)}});
  }
  auto pages = pageCount(total, size);
  return ApiReply::page({{"items", std::move(list)}}, page < pages, pages);
}

ApiReply conversations(Context& ctx) {
  auto member = ctx.requireMember();
  auto limit = ctx.req.integer("limit", 60, 1, 200);
  return ApiReply::of(
      {{"items", chatConversationList(ctx.db, ctx.service.origin(), member, limit, ctx.ko(), ctx.now())}});
}

// Clears notices only. In "interaction" the summary can still show a count afterwards, since
// unread chat goes down through the read marks in chat_reads.
ApiReply markRead(Context& ctx) {
  auto member = ctx.requireMember();
  auto type = categoryOf(ctx.req);
  auto changed = ctx.db.exec(
      "UPDATE notices SET unread = 0 WHERE member_id = ? AND category = ? AND unread = 1", {member, type});
  return ApiReply::of({{"type", type}, {"marked", changed}});
}

ApiReply settings(Context& ctx) {
  auto member = ctx.requireMember();
  return ApiReply::of({{"settings", notificationSettings(ctx.db, member)}});
}

// Accepts a partial set of switches and passes on those that were sent.
ApiReply saveSettings(Context& ctx) {
  auto member = ctx.requireMember();
  NotificationValues values;
  bool any = false;
  for (std::size_t i = 0; i < kNotificationFields.size(); ++i) {
    const char* field = kNotificationFields[i];
    // An absent or empty field is skipped and leaves its slot in `values` unset. Without this, the
    // default of 1 below would switch on what the request did not mention.
    if (ctx.req.text(field, 4).empty()) continue;
    values[i] = ctx.req.integer(field, 1, 0, 1);
    any = true;
  }
  // A request with no switch at all is refused before saving. The error names one field, though
  // any of them would have done.
  if (!any) throw missingParameter("receive_message");
  saveNotificationSettings(ctx.db, member, values, ctx.now());
  // Read back after the save, so the reply shows the full set as stored, not just the fields sent.
  return ApiReply::of({{"settings", notificationSettings(ctx.db, member)}});
}

}  // namespace

void registerMemberMessageCenter(Router& router) {
  router["member_message_center/settings"] = settings;
  router["member_message_center/save_settings"] = saveSettings;
  router["member_message_center/summary"] = summary;
  router["member_message_center/items"] = items;
  router["member_message_center/chat_conversations"] = conversations;
  router["member_message_center/mark_read"] = markRead;
}

}  // namespace vorlane::dev
