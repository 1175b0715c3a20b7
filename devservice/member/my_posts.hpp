#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "infra/db.hpp"
#include "infra/state.hpp"

namespace vorlane::dev {

// A member's own publications may be bumped once every four hours.
constexpr std::int64_t kBumpCooldownSeconds = 4 * 3600;

// The fields every edit form sends, checked.
struct PostEdit {
  std::string title;
  std::string body;
  double price = 0;
  std::int64_t regionId = 0;
};

// Reads title, body, area_id and, when withPrice, price; a 400 failure for anything missing or out of range.
PostEdit readPostEdit(const Context& ctx, bool withPrice);

// The owner check of every management action: 404 when the entry is gone, 403 when it is someone else's.
void requireOwnEntry(std::optional<std::int64_t> owner, std::int64_t member);

// Refuses a bump inside the cool-down with the wait in minutes.
void requireBumpAllowed(std::int64_t sortTime, std::int64_t now);

// "Town district" of a region in the request's language.
std::string placeText(Db& db, std::int64_t regionId, bool korean);

}  // namespace vorlane::dev
