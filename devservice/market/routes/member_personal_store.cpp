// member_personal_store: what a member needs to publish a used item for the market.
#include "community/community.hpp"
#include "market/publish_categories.hpp"
#include "market/uploads.hpp"
#include "market/wiring.hpp"

namespace vorlane::dev {

namespace {

// Limits are in bytes: 80 characters at UTF-8's maximum of four bytes make 320, so a title purely
// in three-byte Chinese characters may reach 106.
constexpr std::size_t kMaxTitleBytes = 80 * 4;
constexpr std::size_t kMaxBodyBytes = 5000 * 4;
constexpr double kMaxPrice = 10'000'000;

// Serves one level at a time: 0 or no parent_id gives the top, a leaf gives an empty list, an
// unknown id is an error.
ApiReply publishMeta(Context& ctx) {
  auto parent = ctx.req.integer("parent_id", 0, 0, INT64_MAX);
  if (parent != 0 && !findPublishCategory(parent)) throw invalidParameter("parent_id");
  json list = json::array();
  for (const auto& c : publishCategoriesUnder(parent)) {
    list.push_back({{"gc_id", c.id},
                    {"gc_parent_id", c.parentId},
                    {"gc_name", c.name},
                    {"gc_name_raw", c.name},
                    {"have_child", c.hasChild ? 1 : 0}});
  }
  return ApiReply::of({{"category_list", std::move(list)}});
}

ApiReply imageUpload(Context& ctx) {
  auto member = ctx.requireMember();
  auto name = storeUpload(ctx.db, ctx.service, member, "used", ctx.req);
  return ApiReply::of({{"image_name", name}, {"url", uploadUrl(ctx.service.origin(), name)}});
}

ApiReply publishItems(Context& ctx) {
  auto member = ctx.requireMember();
  const auto& req = ctx.req;
  auto title = req.required("title", kMaxTitleBytes);
  auto body = req.required("body", kMaxBodyBytes);
  auto price = req.price("price", kMaxPrice);
  const auto* category = findPublishCategory(req.requiredId("cate_id"));
  // Only a category without children is accepted: 101 is refused, while 10104 passes because that
  // branch has no leaves.
  if (!category || category->hasChild) {
    throw ApiError(kBadRequest, "请选择最下级分类", "가장 하위 분류를 선택해 주세요");
  }
  // The district is preferred; when it is absent or unknown, city_id is tried, and one of the two
  // must exist.
  auto area = req.integer("area_id", 0, 0, INT32_MAX);
  if (area == 0 || !ctx.db.scalar("SELECT 1 FROM regions WHERE id = ?", {area})) {
    area = req.integer("city_id", 0, 0, INT32_MAX);
    if (area == 0 || !ctx.db.scalar("SELECT 1 FROM regions WHERE id = ?", {area})) {
      throw ApiError(kBadRequest, "请选择地区", "지역을 선택해 주세요");
    }
  }
  // JSON requests pass the value on in whatever form it came; otherwise the plain text is wrapped
  // as a JSON string.
  json names = req.jsonParams.is_object() && req.jsonParams.contains("image_names")
                   ? req.jsonParams["image_names"]
                   : json(req.text("image_names", 2000));

  Transaction tx(ctx.db);
  // The "used" tag has to match the one given to storeUpload in imageUpload.
  auto images = claimUploads(ctx.db, member, "used", names);
  auto now = ctx.now();
  auto lang = writtenLanguage(title + body);
  // The same text fills both language columns, and content_lang records which language it was
  // written in. Only the market category is stored, not the chosen leaf.
  ctx.db.exec(
      "INSERT INTO items (common_id, member_id, category_id, region_id, content_lang, title_zh, title_ko, "
      "body_zh, body_ko, price, trade_status, click_count, favorite_count, image_count, added_at, sort_time) "
      "VALUES (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'available', 0, 0, 0, ?, ?)",
      {member, category->marketCategory, area, lang, title, title, body, body, price, now, now});
  auto id = ctx.db.lastInsertId();
  // common_id derives from the id, which is known only after the insert, hence the placeholder 0
  // first. Item 1200 gets 501200, the same offset the seed uses.
  ctx.db.exec("UPDATE items SET common_id = id + 500000 WHERE id = ?", {id});
  attachPhotos(ctx.db, "item", id, images);
  tx.commit();
  return ApiReply::of({{"items_id", id}, {"items_commonid", id + 500000}});
}

}  // namespace

void registerMemberPersonalStore(Router& router) {
  router["member_personal_store/publish_meta"] = publishMeta;
  router["member_personal_store/image_upload"] = imageUpload;
  router["member_personal_store/publish_items"] = publishItems;
}

}  // namespace vorlane::dev
