#pragma once

#include <cstdint>
#include <string>

#include "infra/db.hpp"
#include "infra/envelope.hpp"

namespace vorlane::dev {

// The member's cart lines grouped by store, stores in id order: the `cart_list` value.
json cartGroups(Db& db, std::int64_t member, const std::string& origin, bool korean);

// Adds quantity to the member's line of the product, making one when missing;
// the resulting quantity must stay within 1..stock. Throws ApiError otherwise.
std::int64_t addCartLine(Db& db, std::int64_t member, std::int64_t product, std::int64_t quantity,
                         std::int64_t now);
// Sets the quantity of the member's own line, within 1..stock.
void setCartQuantity(Db& db, std::int64_t member, std::int64_t cartId, std::int64_t quantity);
// Removes the member's own line.
void removeCartLine(Db& db, std::int64_t member, std::int64_t cartId);

}  // namespace vorlane::dev
