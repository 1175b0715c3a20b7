/*
 * Reads and writes a member's notification switches and stores feedback. Saving starts from what
 * notificationSettings returns, so a partial change is merged into a full row. Both directions go
 * by position in kNotificationFields, so its order must match the column lists in the two
 * statements here.
 */
#include "member/member_settings.hpp"

namespace vorlane::dev {

json notificationSettings(Db& db, std::int64_t member) {
  json settings = json::object();
  for (const char* field : kNotificationFields) settings[field] = 1;
  auto stmt = db.prepare(
      "SELECT receive_message, push_chat, push_system, push_interaction, push_activity, push_mall, "
      "push_community FROM notification_settings WHERE member_id = ?");
  stmt.bindAll({member});
  if (stmt.step()) {
    for (std::size_t i = 0; i < kNotificationFields.size(); ++i) {
      settings[kNotificationFields[i]] = stmt.i64(static_cast<int>(i));
    }
  }
  return settings;
}

void saveNotificationSettings(Db& db, std::int64_t member, const NotificationValues& values,
                              std::int64_t now) {
  auto current = notificationSettings(db, member);
  std::vector<SqlValue> row = {member};
  for (std::size_t i = 0; i < kNotificationFields.size(); ++i) {
    // A switch that was not sent takes its current value, or 1 if the member has never saved. This
    // matters because the REPLACE below rewrites the whole row.
    row.emplace_back(values[i].value_or(current[kNotificationFields[i]].get<std::int64_t>()));
  }
  row.emplace_back(now);
  db.exec(
      "INSERT OR REPLACE INTO notification_settings (member_id, receive_message, push_chat, push_system, "
      "push_interaction, push_activity, push_mall, push_community, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      row);
}

std::size_t utf8Length(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    // Bytes of the form 10xxxxxx continue a character and are skipped, so "한국" counts 2, not its 6
    // bytes.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Does not check the length; that is up to the caller.
std::int64_t addFeedback(Db& db, std::int64_t member, const std::string& text, std::int64_t now) {
  db.exec("INSERT INTO feedback (member_id, body, created_at) VALUES (?, ?, ?)", {member, text, now});
  return db.lastInsertId();
}

}  // namespace vorlane::dev
