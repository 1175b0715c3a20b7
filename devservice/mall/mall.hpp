#pragma once

#include <cstdint>
#include <string>

#include "infra/db.hpp"
#include "infra/envelope.hpp"

namespace vorlane::dev {

// Tables of the mall: stores, categories, products, cart lines and addresses.
void createMallSchema(Db& db);
void dropMallSchema(Db& db);
// Stores, categories, products and the demo members' addresses and carts.
void seedMall(Db& db, std::int64_t now);
// Vouchers, red packets and orders in every state for the demo members.
void seedOrders(Db& db, std::int64_t now);

// Money as the mall sends it: two decimals, "," between thousands.
std::string moneyText(double amount);
// "中文|한국어", the form product and category names travel in.
std::string localisedPair(const std::string& zh, const std::string& ko);
std::string mallImageUrl(const std::string& origin, std::int64_t categoryId, std::int64_t productId,
                         int index);

// The columns every product read selects, in this order; callers append WHERE/ORDER.
extern const char* const kProductSelect;
json productRecord(const Statement& row, const std::string& origin, bool korean);
// The product's long description, HTML, in the request's language.
std::string productBody(const Statement& row, bool korean);
std::int64_t productStoreId(const Statement& row);
std::string productStoreName(const Statement& row, bool korean);
int productImageCount(const Statement& row);
std::int64_t productCategoryId(const Statement& row);

}  // namespace vorlane::dev
