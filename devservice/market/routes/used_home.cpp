// used_home: market categories, the paged item list and one item's detail.

#include "market/items.hpp"
#include "market/wiring.hpp"

namespace vorlane::dev {

namespace {

// Sold items drop out of the default list a week after the sale.
constexpr std::int64_t kCompletedAfterSeconds = 7 * 86400;

// Filters shared by the count and the page query; ?1..?7 in this order.
constexpr const char* kListWhere =
    "WHERE (?1 = 0 OR i.category_id = ?1) AND (?2 = '' OR i.content_lang = ?2) "
    "AND (?3 = '' OR i.title_zh LIKE ?3 ESCAPE '\\' OR i.title_ko LIKE ?3 ESCAPE '\\' "
    "  OR i.body_zh LIKE ?3 ESCAPE '\\' OR i.body_ko LIKE ?3 ESCAPE '\\' "
    "  OR c.name_zh LIKE ?3 ESCAPE '\\' OR c.name_ko LIKE ?3 ESCAPE '\\' "
    "  OR r.name_zh LIKE ?3 ESCAPE '\\' OR r.name_ko LIKE ?3 ESCAPE '\\' "
    "  OR t.name_zh LIKE ?3 ESCAPE '\\' OR t.name_ko LIKE ?3 ESCAPE '\\') "
    "AND (?4 = 1 OR i.trade_status <> 'sold' OR i.sold_at >= ?5) AND i.trade_status <> 'paused' "
    "AND i.member_id NOT IN (SELECT target_id FROM blocks WHERE member_id = ?6) "
    "AND (?7 = 0 OR i.member_id = ?7) ";

// The request's sort value only selects one of these fixed clauses; its text never enters the SQL.
// The id breaks ties, so items with equal price or time keep one order across pages.
std::string orderBy(const std::string& sort) {
  if (sort.empty() || sort == "latest") return "ORDER BY i.sort_time DESC, i.id DESC ";
  if (sort == "price_asc") return "ORDER BY i.price ASC, i.id ASC ";
  if (sort == "price_desc") return "ORDER BY i.price DESC, i.id DESC ";
  throw invalidParameter("sort");
}

ApiReply index(Context& ctx) {
  auto stmt = ctx.db.prepare("SELECT id, name_zh, name_ko FROM categories ORDER BY sort, id");
  json list = json::array();
  while (stmt.step()) {
    list.push_back({{"gc_id", stmt.i64(0)}, {"gc_name", stmt.text(ctx.ko() ? 2 : 1)}});
  }
  return ApiReply::of({{"category_list", std::move(list)}});
}

// Builds one filtered query and uses it twice, first to count the matches and then to fetch the
// page. Parameters are checked before the database is touched.
ApiReply itemsList(Context& ctx) {
  const auto& req = ctx.req;
  auto page = req.integer("curpage", 1, 1, 100000);
  auto limit = req.integer("limit", 30, 1, 100);
  auto keyword = req.text("keyword", 100);
  auto category = req.integer("gc_id", 0, 0, INT32_MAX);
  auto order = orderBy(req.text("sort", 20));
  auto scene = req.text("sale_scene", 40);
  // The scene does not filter anything; it is accepted only when empty or equal to the one kind
  // served here.
  if (!scene.empty() && scene != "personal_used") {
    throw invalidParameter("sale_scene");
  }
  auto includeCompleted = req.integer("include_completed", 0, 0, 1);
  auto contentLang = req.text("content_lang", 10);
  if (!contentLang.empty() && contentLang != "zh" && contentLang != "ko") {
    throw invalidParameter("content_lang");
  }
  auto seller = req.integer("member_id", 0, 0, INT64_MAX);
  // Lists hide the sellers a signed-in reader blocked; readers need no session.
  std::int64_t reader = ctx.member.value_or(0);

  // The order must follow ?1 to ?7 in kListWhere. The fifth value is the oldest sale time still
  // listed when completed items are not asked for; reader 0 stands for nobody signed in.
  std::vector<SqlValue> filters = {
      category, contentLang, likePattern(keyword), includeCompleted, ctx.now() - kCompletedAfterSeconds,
      reader,   seller};
  auto base = std::string(kItemSelect) + kListWhere;
  // Counting over the same base text keeps the total in line with the rows the page query can
  // return.
  auto total = ctx.db.scalar("SELECT COUNT(*) FROM (" + base + ")", filters).value_or(0);
  auto pageTotal = pageCount(total, limit);

  // Added only after the count, whose SQL has no ?8 or ?9. Page 3 with a limit of 30 skips (3 - 1)
  // * 30 = 60 rows.
  filters.emplace_back(std::int64_t{limit});
  filters.emplace_back(std::int64_t{(page - 1) * limit});
  auto stmt = ctx.db.prepare(base + order + "LIMIT ?8 OFFSET ?9");
  stmt.bindAll(filters);
  json list = json::array();
  while (stmt.step()) list.push_back(itemRecord(stmt, ctx.service.origin(), ctx.ko()));
  // On the last page, or past it, the flag is false; a page past the end has an empty list.
  return ApiReply::page({{"items_list", std::move(list)}, {"total", total}, {"curpage", page}},
                        page < pageTotal, pageTotal);
}

ApiReply itemsDetail(Context& ctx) {
  auto id = ctx.req.requiredId("items_id");
  // The list filters do not apply here, so a paused item, an old sale or a blocked seller's item
  // still opens by id.
  auto stmt = ctx.db.prepare(std::string(kItemSelect) + "WHERE i.id = ?1");
  stmt.bindAll({id});
  if (!stmt.step()) throw ApiError(kNotFound, "商品不存在或已下架", "상품이 없거나 판매가 종료되었습니다");
  // Every detail read counts as a view.
  ctx.db.exec("UPDATE items SET click_count = click_count + 1 WHERE id = ?", {id});
  auto info = itemRecord(stmt, ctx.service.origin(), ctx.ko());
  // The row was fetched before the update, so one is added to include this view; items_click
  // repeats the same number.
  info["click_count"] = info["click_count"].get<std::int64_t>() + 1;
  info["items_click"] = info["click_count"];
  json data = {{"image_list", info["image_list"]},
               {"store_info", sellerRecord(stmt, ctx.service.origin())},
               {"favorite_count", info["favorite_count"]}};
  // Moved last, because the fields above are copied out of info first.
  data["items_info"] = std::move(info);
  return ApiReply::of(std::move(data));
}

}  // namespace

void registerUsedHome(Router& router) {
  router["used_home/index"] = index;
  router["used_home/items_list"] = itemsList;
  router["used_home/items_detail"] = itemsDetail;
}

}  // namespace vorlane::dev
