#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "infra/db.hpp"
#include "infra/envelope.hpp"

namespace vorlane::dev {

// Digits only; a leading 86 of a 13-digit number dropped; valid mainland
// mobile numbers are 11 digits starting 1[3-9]. Empty when not valid.
std::string normalisePhone(const std::string& text);

// A new random session token for the member; only its hash is stored.
std::string createSession(Db& db, std::int64_t memberId, const std::string& client, std::int64_t now);
std::optional<std::int64_t> sessionMember(Db& db, const std::string& token);
// False until the members are seeded.
bool anyMember(Db& db);

// The sign-in reply fields: key, userid, username, truename, usermobile, useravatar.
json signInReply(Db& db, const std::string& origin, std::int64_t memberId, const std::string& token);

// The member with this phone, registering a new one when unknown.
std::int64_t memberForPhone(Db& db, const std::string& phone, std::int64_t now);

std::string avatarUrl(const std::string& origin, std::int64_t memberId);
std::string itemImageUrl(const std::string& origin, std::int64_t categoryId, std::int64_t itemId, int index,
                         const std::string& size);

}  // namespace vorlane::dev
