#pragma once

#include <cstdint>
#include <string>

#include "infra/db.hpp"
#include "infra/envelope.hpp"

namespace vorlane::dev {

struct NewAddress {
  std::string trueName;
  std::string mobPhone;
  std::string telPhone;
  std::int64_t areaId = 0;
  std::int64_t cityId = 0;
  std::string areaInfo;
  std::string address;
  bool makeDefault = false;
};

// The member's addresses, the default first, then the newest: the `address_list` value.
json addressList(Db& db, std::int64_t member);
// Adds an address in the service's region; the member's first address becomes the default.
std::int64_t addAddress(Db& db, std::int64_t member, const NewAddress& address, std::int64_t now);
// Makes the member's own address the only default.
void setDefaultAddress(Db& db, std::int64_t member, std::int64_t addressId);
// Deletes the member's own address; when it was the default, the newest remaining one becomes it.
void deleteAddress(Db& db, std::int64_t member, std::int64_t addressId);

}  // namespace vorlane::dev
