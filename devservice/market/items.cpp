/*
 * Turns joined item rows into the JSON records of the market's replies. A caller completes
 * kItemSelect with its own conditions, steps the statement and passes the row to itemRecord, which
 * adds the seller's fields through sellerRecord. Both read columns by position through Col, so the
 * query and the enum have to change together. Pictures come from the member's uploads if there are
 * any, otherwise from the numbered item images.
 */
#include "market/items.hpp"

#include <cstdio>

#include "auth/members.hpp"
#include "infra/html_text.hpp"
#include "market/uploads.hpp"

namespace vorlane::dev {

// The inner joins drop an item whose member, category or region is missing. The left join keeps
// items whose region has no parent, with null town names. The last column lists the photo names by
// position, separated by commas, and is null without photos. The closing space lets a WHERE clause
// follow directly.
const char* const kItemSelect =
    "SELECT i.id, i.common_id, i.member_id, i.category_id, i.content_lang, i.title_zh, i.title_ko, "
    "i.body_zh, i.body_ko, i.price, i.trade_status, i.click_count, i.favorite_count, i.image_count, "
    "i.added_at, i.sort_time, m.nickname, m.truename, m.store_name, m.username, "
    "r.name_zh, r.name_ko, t.name_zh, t.name_ko, c.name_zh, c.name_ko, "
    "(SELECT group_concat(name, ',') FROM (SELECT name FROM photos WHERE owner = 'item' AND owner_id = i.id "
    "  ORDER BY position)) "
    "FROM items i JOIN members m ON m.id = i.member_id JOIN categories c ON c.id = i.category_id "
    "JOIN regions r ON r.id = i.region_id LEFT JOIN regions t ON t.id = r.parent_id ";

namespace {
// Zero-based column positions in kItemSelect, from kId = 0 to kPhotos = 26. A column added in one
// place only would shift every field after it.
enum Col {
  kId,
  kCommonId,
  kMemberId,
  kCategoryId,
  kContentLang,
  kTitleZh,
  kTitleKo,
  kBodyZh,
  kBodyKo,
  kPrice,
  kTradeStatus,
  kClicks,
  kFavorites,
  kImages,
  kAddedAt,
  kSortTime,
  kNickname,
  kTruename,
  kStoreName,
  kUsername,
  kRegionZh,
  kRegionKo,
  kTownZh,
  kTownKo,
  kCategoryZh,
  kCategoryKo,
  kPhotos
};
}  // namespace

// Fixed two decimals, so 19.9 becomes "19.90".
std::string priceText(double price) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", price);
  return buffer;
}

// Numbers pictures from 1 to count; a count of 0 gives an empty array.
json itemImageList(const std::string& origin, std::int64_t categoryId, std::int64_t itemId, int count) {
  json list = json::array();
  for (int n = 1; n <= count; ++n) {
    list.push_back({{"_big", itemImageUrl(origin, categoryId, itemId, n, "big")},
                    {"_mid", itemImageUrl(origin, categoryId, itemId, n, "mid")},
                    {"_small", itemImageUrl(origin, categoryId, itemId, n, "small")}});
  }
  return list;
}

namespace {
// Members' own pictures come in one size.
json uploadedImageList(const std::string& origin, const std::string& names) {
  // Splits the names at the commas: "a.jpg,b.jpg" yields one entry from position 0 and one from 6.
  // This relies on names containing no comma themselves.
  json list = json::array();
  std::size_t start = 0;
  while (start < names.size()) {
    auto comma = names.find(',', start);
    // The last name has no comma after it, so it runs to the end of the text, and the next start
    // then lies beyond the end and stops the loop.
    if (comma == std::string::npos) comma = names.size();
    auto url = uploadUrl(origin, names.substr(start, comma - start));
    list.push_back({{"_big", url}, {"_mid", url}, {"_small", url}});
    start = comma + 1;
  }
  return list;
}
}  // namespace

json sellerRecord(const Statement& row, const std::string& origin) {
  return {{"member_id", row.i64(kMemberId)},        {"nickname", row.text(kNickname)},
          {"member_truename", row.text(kTruename)}, {"store_name", row.text(kStoreName)},
          {"member_name", row.text(kUsername)},     {"member_avatar", avatarUrl(origin, row.i64(kMemberId))}};
}

json itemRecord(const Statement& row, const std::string& origin, bool korean) {
  auto id = row.i64(kId);
  auto category = row.i64(kCategoryId);
  auto body = row.text(korean ? kBodyKo : kBodyZh);
  // A town's own items carry no district; the town name comes first otherwise.
  auto region = row.isNull(kTownZh)
                    ? row.text(korean ? kRegionKo : kRegionZh)
                    : row.text(korean ? kTownKo : kTownZh) + " " + row.text(korean ? kRegionKo : kRegionZh);
  // The member's text appears twice: raw in items_jingle, and in items_body escaped before it goes
  // inside the paragraph tag, so its characters can't act as HTML.
  json record = {{"items_id", id},
                 {"items_commonid", row.i64(kCommonId)},
                 {"items_name", row.text(korean ? kTitleKo : kTitleZh)},
                 {"items_price", priceText(row.f64(kPrice))},
                 {"personal_region_text", region},
                 {"sort_time", row.i64(kSortTime)},
                 {"items_addtime", row.i64(kAddedAt)},
                 {"gc_id", category},
                 {"gc_name", row.text(korean ? kCategoryKo : kCategoryZh)},
                 {"personal_trade_status", row.text(kTradeStatus)},
                 {"sale_scene", "personal_used"},
                 {"content_lang", row.text(kContentLang)},
                 {"items_jingle", body},
                 {"items_body", "<p>" + escapeHtml(body) + "</p>"},
                 {"favorite_count", row.i64(kFavorites)},
                 {"click_count", row.i64(kClicks)}};
  // Uploaded photos take precedence; image_count matters only when there are none.
  auto images = row.isNull(kPhotos) ? itemImageList(origin, category, id, static_cast<int>(row.i64(kImages)))
                                    : uploadedImageList(origin, row.text(kPhotos));
  // Without pictures the cover and thumbnail keys are left out. They have to be read here, before
  // the list is moved into the record.
  if (!images.empty()) {
    record["items_image_url"] = images[0]["_big"];
    record["items_thumb"] = images[0]["_small"];
  }
  record["image_list"] = std::move(images);
  // Merges the seller's fields into the top level of the record instead of nesting them.
  record.update(sellerRecord(row, origin));
  return record;
}

}  // namespace vorlane::dev
