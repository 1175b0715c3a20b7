// Address rules: a member touches only their own; exactly one default while any exist.
#include "mall/addresses.hpp"

namespace vorlane::dev {

namespace {

// The refusal text in addAddress spells out this limit in both languages, so a new value has to be
// changed there too.
constexpr std::int64_t kMaxAddresses = 20;
// The parent id a city row must have for checkRegion to accept it.
constexpr std::int64_t kPrefecture = 129;

// Used for an unknown id and for another member's address alike, so the reply does not tell them
// apart.
ApiError addressMissing() { return ApiError(kNotFound, "地址不存在", "주소가 없습니다"); }

void requireOwn(Db& db, std::int64_t member, std::int64_t addressId) {
  if (!db.scalar("SELECT 1 FROM addresses WHERE id = ? AND member_id = ?", {addressId, member})) {
    throw addressMissing();
  }
}

// The city is a town of the prefecture; the area is that town or one of its districts.
void checkRegion(Db& db, std::int64_t areaId, std::int64_t cityId) {
  if (!db.scalar("SELECT 1 FROM regions WHERE id = ? AND parent_id = ?", {cityId, kPrefecture})) {
    throw invalidParameter("city_id");
  }
  // An area equal to the city needs no second lookup. With city 200, area 200 passes at once,
  // while area 201 passes only if its parent is 200.
  if (areaId != cityId &&
      !db.scalar("SELECT 1 FROM regions WHERE id = ? AND parent_id = ?", {areaId, cityId})) {
    throw invalidParameter("area_id");
  }
}

// One UPDATE sets the chosen row and clears the member's others, so two defaults cannot appear in
// between. An id that is not the member's would clear them all, which is why callers establish
// ownership first.
void makeOnlyDefault(Db& db, std::int64_t member, std::int64_t addressId) {
  db.exec("UPDATE addresses SET is_default = CASE WHEN id = ? THEN 1 ELSE 0 END WHERE member_id = ?",
          {addressId, member});
}

}  // namespace

// is_default goes out as text, "1" or "0", while the ids go out as numbers.
json addressList(Db& db, std::int64_t member) {
  auto stmt = db.prepare(
      "SELECT id, true_name, mob_phone, tel_phone, area_id, city_id, area_info, address, is_default "
      "FROM addresses WHERE member_id = ? ORDER BY is_default DESC, id DESC");
  stmt.bindAll({member});
  json list = json::array();
  while (stmt.step()) {
    list.push_back({{"address_id", stmt.i64(0)},
                    {"true_name", stmt.text(1)},
                    {"mob_phone", stmt.text(2)},
                    {"tel_phone", stmt.text(3)},
                    {"area_id", stmt.i64(4)},
                    {"city_id", stmt.i64(5)},
                    {"area_info", stmt.text(6)},
                    {"address", stmt.text(7)},
                    {"is_default", std::to_string(stmt.i64(8))}});
  }
  return list;
}

std::int64_t addAddress(Db& db, std::int64_t member, const NewAddress& a, std::int64_t now) {
  checkRegion(db, a.areaId, a.cityId);
  Transaction tx(db);
  // Counted inside the transaction and before the insert, so the limit and the new row belong
  // together and a count of 0 means this is the first address.
  auto count = db.scalar("SELECT COUNT(*) FROM addresses WHERE member_id = ?", {member}).value_or(0);
  if (count >= kMaxAddresses) {
    throw ApiError(kRefused, "最多保存 20 个地址", "주소는 최대 20개까지 저장할 수 있습니다");
  }
  db.exec(
      "INSERT INTO addresses (member_id, true_name, mob_phone, tel_phone, area_id, city_id, area_info, "
      "address, is_default, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?)",
      {member, a.trueName, a.mobPhone, a.telPhone, a.areaId, a.cityId, a.areaInfo, a.address, now});
  // Read straight after the INSERT, which stores is_default as 0; makeOnlyDefault then raises the
  // new row if needed.
  auto id = db.lastInsertId();
  if (a.makeDefault || count == 0) makeOnlyDefault(db, member, id);
  tx.commit();
  return id;
}

void setDefaultAddress(Db& db, std::int64_t member, std::int64_t addressId) {
  // Without this check, a foreign id would leave the member with no default.
  requireOwn(db, member, addressId);
  makeOnlyDefault(db, member, addressId);
}

void deleteAddress(Db& db, std::int64_t member, std::int64_t addressId) {
  requireOwn(db, member, addressId);
  Transaction tx(db);
  db.exec("DELETE FROM addresses WHERE id = ? AND member_id = ?", {addressId, member});
  // Deleting an address that was not the default leaves the default in place, so nothing is
  // promoted. The delete and the promotion share one transaction, so the gap between them is not
  // committed.
  if (!db.scalar("SELECT 1 FROM addresses WHERE member_id = ? AND is_default = 1", {member})) {
    if (auto newest = db.scalar("SELECT MAX(id) FROM addresses WHERE member_id = ?", {member})) {
      makeOnlyDefault(db, member, *newest);
    }
  }
  tx.commit();
}

}  // namespace vorlane::dev
