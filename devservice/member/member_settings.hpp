#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "infra/db.hpp"
#include "infra/envelope.hpp"

namespace vorlane::dev {

// The seven notification switches, in the order they are stored.
inline constexpr std::array<const char*, 7> kNotificationFields = {
    "receive_message", "push_chat", "push_system",   "push_interaction",
    "push_activity",   "push_mall", "push_community"};

using NotificationValues = std::array<std::optional<std::int64_t>, kNotificationFields.size()>;

// The member's switches as an object of the seven fields (1 on, 0 off); all on until saved.
json notificationSettings(Db& db, std::int64_t member);
// Stores the given switches; a field left out keeps its value.
void saveNotificationSettings(Db& db, std::int64_t member, const NotificationValues& values,
                              std::int64_t now);

// Longest feedback text, in characters.
inline constexpr std::size_t kFeedbackMaxChars = 3000;
std::size_t utf8Length(const std::string& text);
std::int64_t addFeedback(Db& db, std::int64_t member, const std::string& text, std::int64_t now);

}  // namespace vorlane::dev
