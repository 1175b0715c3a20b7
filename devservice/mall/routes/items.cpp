// items_class and items: the mall's categories, product list and product detail.
#include "mall/mall.hpp"
#include "mall/wiring.hpp"

namespace vorlane::dev {

namespace {

// Filter appended to kProductSelect, which has to supply the aliases p, s and c. Category 0 or an
// empty pattern switches its own condition off. The numbered parameters let a single bound pattern
// serve all six name columns: product, store and category, each in Chinese and Korean.
constexpr const char* kProductWhere =
    "WHERE (?1 = 0 OR p.category_id = ?1) "
    "AND (?2 = '' OR p.name_zh LIKE ?2 ESCAPE '\\' OR p.name_ko LIKE ?2 ESCAPE '\\' "
    "  OR s.name_zh LIKE ?2 ESCAPE '\\' OR s.name_ko LIKE ?2 ESCAPE '\\' "
    "  OR c.name_zh LIKE ?2 ESCAPE '\\' OR c.name_ko LIKE ?2 ESCAPE '\\') ";

ApiReply categoryTree(Context& ctx) {
  auto stmt = ctx.db.prepare("SELECT id, name_zh, name_ko FROM mall_categories ORDER BY sort, id");
  json list = json::array();
  while (stmt.step()) {
    list.push_back({{"gc_id", stmt.i64(0)}, {"gc_name", localisedPair(stmt.text(1), stmt.text(2))}});
  }
  return ApiReply::of({{"category_list", std::move(list)}});
}

ApiReply productList(Context& ctx) {
  const auto& req = ctx.req;
  auto page = req.integer("curpage", 1, 1, 100000);
  auto limit = req.integer("limit", 24, 1, 100);
  auto keyword = req.text("keyword", 100);
  auto category = req.integer("gc_id", 0, 0, INT32_MAX);
  std::vector<SqlValue> filters = {category, likePattern(keyword)};
  auto base = std::string(kProductSelect) + kProductWhere;
  // The count wraps the same filtered query, so total and page can't disagree. It has to run while
  // filters holds just ?1 and ?2, before the limit and offset are added.
  auto total = ctx.db.scalar("SELECT COUNT(*) FROM (" + base + ")", filters).value_or(0);
  auto pageTotal = pageCount(total, limit);
  filters.emplace_back(std::int64_t{limit});
  // Page 3 at 24 per page skips 48 rows.
  filters.emplace_back(std::int64_t{(page - 1) * limit});
  // The id breaks ties in sort, so a product doesn't drift between pages.
  auto stmt = ctx.db.prepare(base + "ORDER BY p.sort, p.id LIMIT ?3 OFFSET ?4");
  stmt.bindAll(filters);
  json list = json::array();
  while (stmt.step()) list.push_back(productRecord(stmt, ctx.service.origin(), ctx.ko()));
  return ApiReply::page({{"items_list", std::move(list)}, {"total", total}, {"curpage", page}},
                        page < pageTotal, pageTotal);
}

ApiReply productDetail(Context& ctx) {
  auto id = ctx.req.requiredId("items_id");
  auto stmt = ctx.db.prepare(std::string(kProductSelect) + "WHERE p.id = ?1");
  stmt.bindAll({id});
  // This step also loads the row that the product helpers below read, so stmt has to stay on it
  // until the reply is built.
  if (!stmt.step()) throw ApiError(kNotFound, "商品不存在或已下架", "상품이 없거나 판매가 종료되었습니다");
  const auto& origin = ctx.service.origin();
  auto info = productRecord(stmt, origin, ctx.ko());
  auto body = productBody(stmt, ctx.ko());
  info["items_body"] = body;
  info["mobile_body"] = body;
  json images = json::array();
  // Image numbers start at 1, not 0.
  for (int n = 1; n <= productImageCount(stmt); ++n) {
    images.push_back(mallImageUrl(origin, productCategoryId(stmt), id, n));
  }
  json store = {{"store_id", productStoreId(stmt)}, {"store_name", productStoreName(stmt, ctx.ko())}};
  return ApiReply::of({{"items_info", std::move(info)},
                       {"store_info", std::move(store)},
                       {"items_image", std::move(images)}});
}

}  // namespace

void registerItems(Router& router) {
  router["items_class/tree"] = categoryTree;
  router["items/items_list"] = productList;
  router["items/items_detail"] = productDetail;
}

}  // namespace vorlane::dev
