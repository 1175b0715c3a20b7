// area: the region tree of towns and their districts.
#include "market/wiring.hpp"

namespace vorlane::dev {

namespace {

// Expects id, parent, Chinese and Korean name in columns 0 to 3. Both names go out whatever the
// language; only area_name depends on it.
json areaRecord(const Statement& row, bool korean) {
  auto zh = row.text(2);
  auto ko = row.text(3);
  return {{"area_id", row.i64(0)}, {"area_parent_id", row.i64(1)}, {"area_name", korean ? ko : zh},
          {"area_name_zh", zh},    {"area_name_ko", ko},           {"district_list", json::array()}};
}

ApiReply regionTree(Context& ctx) {
  // A row counts as a town when its parent is not itself in the table. Sorting towns first means
  // each one is indexed before its districts arrive.
  auto stmt = ctx.db.prepare(
      "SELECT r.id, r.parent_id, r.name_zh, r.name_ko, p.id IS NOT NULL FROM regions r "
      "LEFT JOIN regions p ON p.id = r.parent_id ORDER BY p.id IS NOT NULL, r.sort, r.id");
  json towns = json::array();
  std::map<std::int64_t, std::size_t> townIndex;
  while (stmt.step()) {
    bool isDistrict = stmt.i64(4) != 0;
    if (!isDistrict) {
      townIndex[stmt.i64(0)] = towns.size();
      towns.push_back(areaRecord(stmt, ctx.ko()));
    } else if (auto town = townIndex.find(stmt.i64(1)); town != townIndex.end()) {
      // A row whose parent is not a town, such as one nested deeper, is left out of the reply.
      towns[town->second]["district_list"].push_back(areaRecord(stmt, ctx.ko()));
    }
  }
  return ApiReply::of({{"area_list", std::move(towns)}});
}

}  // namespace

void registerArea(Router& router) { router["area/flea_region_tree"] = regionTree; }

}  // namespace vorlane::dev
