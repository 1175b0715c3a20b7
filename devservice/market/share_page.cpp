// The public page behind a market item's share link.
#include "infra/html_text.hpp"
#include "market/items.hpp"
#include "market/wiring.hpp"

namespace vorlane::dev {

namespace {

// Escapes the title itself but inserts the body as markup, so callers must escape every value they
// put into it.
std::string page(const std::string& title, const std::string& body) {
  return "<!doctype html><html lang=\"zh-Hans\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>" +
         escapeHtml(title) +
         " · 沃岚</title><style>body{font-family:sans-serif;max-width:560px;margin:24px auto;padding:0 16px;"
         "color:#102f31}img{width:100%;border-radius:12px}.price{color:#d9480f;font-size:28px;font-weight:"
         "700}"
         ".meta{color:#667}.ko{color:#445}</style></head><body>" +
         body + "</body></html>";
}

}  // namespace

// The handler keeps a reference to state, which must therefore outlive the server.
void registerSharePage(httplib::Server& http, ServiceState& state) {
  http.Get("/shop/index.php", [&state](const httplib::Request& req, httplib::Response& res) {
    auto id = parseWholeNumber(req.get_param_value("items_id"));
    // The path is shared by query parameters: only _Action=items with _Method=detail names an item
    // page.
    bool isItem = req.get_param_value("_Action") == "items" && req.get_param_value("_Method") == "detail";
    std::optional<std::string> html;
    if (isItem && id && *id > 0) {
      // Held while the statement is read and the page is built, and released before the response
      // is filled in. Unlike itemsDetail, this read does not raise the click count.
      std::lock_guard lock(state.dbMutex);
      auto stmt = state.db->prepare(std::string(kItemSelect) + "WHERE i.id = ?1");
      stmt.bindAll({*id});
      if (stmt.step()) {
        // The same row is rendered twice, once per language, because the page shows both; price,
        // region and category come from the Chinese record.
        auto zh = itemRecord(stmt, state.origin(), false);
        auto ko = itemRecord(stmt, state.origin(), true);
        auto title = zh["items_name"].get<std::string>();
        html = page(
            title,
            "<img src=\"" + escapeHtml(zh["items_image_url"].get<std::string>()) + "\" alt=\"\">" + "<h1>" +
                escapeHtml(title) + "</h1><p class=\"ko\">" +
                escapeHtml(ko["items_name"].get<std::string>()) + "</p><p class=\"price\">¥" +
                escapeHtml(zh["items_price"].get<std::string>()) + "</p><p class=\"meta\">" +
                escapeHtml(zh["personal_region_text"].get<std::string>()) + " · " +
                escapeHtml(zh["gc_name"].get<std::string>()) + "</p><p>" +
                escapeHtml(zh["items_jingle"].get<std::string>()) + "</p><p class=\"ko\">" +
                escapeHtml(ko["items_jingle"].get<std::string>()) +
                "</p><p class=\"meta\">在沃岚 App 中查看并联系卖家 · 보란 앱에서 판매자와 채팅하세요</p>");
      }
    }
    // Still empty for a different action, an id that is not a positive number, or an item that
    // does not exist; all three get the same 404 page.
    if (!html) {
      res.status = 404;
      html = page("商品不存在", "<h1>商品不存在或已下架</h1><p>상품이 없거나 판매가 종료되었습니다.</p>");
    }
    res.set_content(*html, "text/html; charset=utf-8");
  });
}

}  // namespace vorlane::dev
