#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "infra/db.hpp"

namespace vorlane::dev {

struct SmsRules {
  int ttlSeconds = 300;
  int intervalSeconds = 60;  // least time between two codes for one phone
  int hourlyLimit = 10;
  int maxAttempts = 5;
};

// Stores a new six-digit code for the (normalised) phone and returns it;
// throws ApiError 429 when the phone asks too often.
std::string sendSmsCode(Db& db, const std::string& phone, const SmsRules& rules, std::int64_t now);

// Checks a code and uses it up; throws ApiError 400 with the reason otherwise.
void verifySmsCode(Db& db, const std::string& phone, const std::string& code, const SmsRules& rules,
                   std::int64_t now);

struct LatestCode {
  std::string code;
  int expiresIn = 0;
};
std::optional<LatestCode> latestSmsCode(Db& db, const std::string& phone, std::int64_t now);

}  // namespace vorlane::dev
