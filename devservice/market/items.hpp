#pragma once

#include <cstdint>
#include <string>

#include "infra/db.hpp"
#include "infra/envelope.hpp"

namespace vorlane::dev {

// The columns every item read selects, in this order; the WHERE and ORDER
// parts are appended by the caller.
extern const char* const kItemSelect;

// A market item record as the service sends it, from a row of kItemSelect.
json itemRecord(const Statement& row, const std::string& origin, bool korean);
json itemImageList(const std::string& origin, std::int64_t categoryId, std::int64_t itemId, int count);
json sellerRecord(const Statement& row, const std::string& origin);

std::string priceText(double price);

}  // namespace vorlane::dev
