// used_home, member_favorites, member_inform, member_ugc_block, area,
// member_message_center, the share page and the service's images.
#include <set>

#include "service_fixture.hpp"

namespace vorlane::dev::testing {
namespace {

// Checks the second-hand market and the services around it: listing, detail, favourites, blocking,
// reports, message summary, regions and the share page. Most tests read through list(), which adds
// the fixed scene fields, and compare replies with each other or with seeded ids. Where a call
// changes state, the test takes a reading before it and another after it, so the checks rest on
// differences and not on absolute counts. Passing a token shows the market as that member sees it;
// leaving it out shows the guest view, and the block test needs both.
class MarketContract : public ServiceTest {
 protected:
  // The query is taken by value because two fields are appended to it, which leaves the caller's
  // fields untouched.
  json list(Fields query, const std::string& token = "") {
    query.push_back({"sale_scene", "personal_used"});
    query.push_back({"include_completed", "0"});
    return get("/v1/used_home/items_list", query, token);
  }

  // Expects plain number text. Unlike the mall's prices, no separators are removed here, so a
  // comma would cut the value short.
  static double price(const json& item) { return std::stod(item["items_price"].get<std::string>()); }

  // Covers the one page in the reply. Callers merge several pages to see more of the market.
  std::set<std::int64_t> sellersOf(const json& reply) {
    std::set<std::int64_t> out;
    for (const auto& item : reply["data"]["items_list"]) out.insert(item["member_id"].get<std::int64_t>());
    return out;
  }
};

TEST_F(MarketContract, CategoriesInBothLanguages) {
  auto zh = get("/v1/used_home/index", {{"locale", "zh-Hans"}})["data"]["category_list"];
  auto ko = get("/v1/used_home/index", {{"locale", "ko"}})["data"]["category_list"];
  ASSERT_GE(zh.size(), 10u);
  ASSERT_EQ(zh.size(), ko.size());
  // The same id with a different name at the same index shows that the locale changes the text but
  // not the order.
  EXPECT_EQ(zh[0]["gc_id"], ko[0]["gc_id"]);
  EXPECT_NE(zh[0]["gc_name"], ko[0]["gc_name"]);
}

TEST_F(MarketContract, PagingWalksEveryItemOnceAndEndsWithoutMore) {
  std::set<std::int64_t> seen;
  int pages = 0;
  json reply;
  // The limit of 20 pages allows up to 600 items at 30 a page and keeps a hasmore that never ends
  // from looping for ever. The 150 items expected below need at least five pages.
  do {
    reply = list({{"curpage", std::to_string(++pages)}, {"limit", "30"}, {"sort", "latest"}});
    ASSERT_EQ(reply["code"], 0);
    for (const auto& item : reply["data"]["items_list"]) {
      // A repeated id means that the order shifted between two requests or that pages overlap.
      EXPECT_TRUE(seen.insert(item["items_id"].get<std::int64_t>()).second) << item["items_id"];
    }
  } while (reply["hasmore"] == true && pages < 20);
  EXPECT_EQ(pages, reply["page_total"].get<int>());
  EXPECT_GE(seen.size(), 150u);

  // Asking past the end is not an error: the page is empty and hasmore stays false, so a client
  // that keeps scrolling stops.
  auto beyond = list({{"curpage", std::to_string(pages + 1)}, {"limit", "30"}});
  EXPECT_TRUE(beyond["data"]["items_list"].empty());
  EXPECT_EQ(beyond["hasmore"], false);
}

TEST_F(MarketContract, ItemRecordsCarryTheListingFields) {
  auto item = list({{"limit", "1"}, {"locale", "zh-Hans"}})["data"]["items_list"][0];
  for (const auto* field :
       {"items_id", "items_commonid", "items_name", "items_price", "personal_region_text", "sort_time",
        "items_addtime", "gc_id", "personal_trade_status", "items_image_url", "items_thumb", "image_list",
        "items_jingle", "member_id", "favorite_count", "click_count"}) {
    EXPECT_TRUE(item.contains(field)) << field;
  }
  EXPECT_GE(item["image_list"].size(), 2u);
  auto origin = "https://127.0.0.1:" + std::to_string(port_) + "/img/";
  EXPECT_EQ(item["items_image_url"].get<std::string>().rfind(origin, 0), 0u);
  // The client needs a path, not a full address. The origin ends in "/img/", five characters, so
  // cutting at its size minus 5 keeps that part: an origin of 27 characters is cut at 22 and
  // leaves "/img/" plus the file name.
  auto image =
      client()->Get(item["image_list"][1]["_mid"].get<std::string>().substr(origin.size() - 5).c_str());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->status, 200);
  EXPECT_EQ(image->get_header_value("Content-Type"), "image/svg+xml");
  EXPECT_NE(image->body.find("<svg"), std::string::npos);
}

TEST_F(MarketContract, SortsOrderTheWholeList) {
  auto ascending = list({{"sort", "price_asc"}, {"limit", "100"}})["data"]["items_list"];
  auto descending = list({{"sort", "price_desc"}, {"limit", "100"}})["data"]["items_list"];
  auto latest = list({{"sort", "latest"}, {"limit", "100"}})["data"]["items_list"];
  // One index runs over three replies, so they must have the same length. That holds because they
  // ask for the same items with the same limit and differ in the sort alone.
  for (std::size_t i = 1; i < ascending.size(); ++i) {
    EXPECT_LE(price(ascending[i - 1]), price(ascending[i]));
    EXPECT_GE(price(descending[i - 1]), price(descending[i]));
    EXPECT_GE(latest[i - 1]["sort_time"].get<std::int64_t>(), latest[i]["sort_time"].get<std::int64_t>());
  }
  // Neighbours with equal prices pass both comparisons above. This strict check makes sure that
  // the cheapest and the dearest item really differ.
  EXPECT_LT(price(ascending[0]), price(descending[0]));
}

TEST_F(MarketContract, KeywordAndCategoryFilter) {
  // The locale is set because the names are searched below for the Chinese word.
  auto fridges = list({{"keyword", "冰箱"}, {"locale", "zh-Hans"}})["data"]["items_list"];
  ASSERT_FALSE(fridges.empty());
  for (const auto& item : fridges)
    EXPECT_NE(item["items_name"].get<std::string>().find("冰箱"), std::string::npos);
  EXPECT_FALSE(list({{"keyword", "자전거"}})["data"]["items_list"].empty());
  EXPECT_FALSE(list({{"keyword", "延吉"}})["data"]["items_list"].empty());

  auto books = list({{"gc_id", "108"}, {"limit", "100"}})["data"]["items_list"];
  ASSERT_FALSE(books.empty());
  for (const auto& item : books) EXPECT_EQ(item["gc_id"], 108);
}

TEST_F(MarketContract, ContentLanguageFilterCanEmptyAFirstPage) {
  // Category 108 has no Korean items in the seed. The reply must still be a success, with a
  // page_total of 0 and not 1, so a client can tell an empty filter from a failure.
  auto korean = list({{"gc_id", "108"}, {"content_lang", "ko"}, {"locale", "ko"}});
  ASSERT_EQ(korean["code"], 0);
  EXPECT_TRUE(korean["data"]["items_list"].empty());
  EXPECT_EQ(korean["page_total"], 0);
  EXPECT_EQ(korean["hasmore"], false);

  // The same category without content_lang does find items: the locale chooses the language of the
  // reply and does not filter by itself.
  auto retry = list({{"gc_id", "108"}, {"locale", "ko"}});
  EXPECT_FALSE(retry["data"]["items_list"].empty());

  auto all = list({{"content_lang", "ko"}, {"limit", "100"}})["data"]["items_list"];
  ASSERT_FALSE(all.empty());
  for (const auto& item : all) EXPECT_EQ(item["content_lang"], "ko");
  expectFailure(list({{"content_lang", "en"}}), 400);
}

TEST_F(MarketContract, DetailCarriesSellerImagesAndCountsAView) {
  auto reply = get("/v1/used_home/items_detail", {{"items_id", "1001"}, {"locale", "ko"}});
  ASSERT_EQ(reply["code"], 0) << reply;
  const auto& data = reply["data"];
  EXPECT_EQ(data["items_info"]["items_id"], 1001);
  EXPECT_GE(data["image_list"].size(), 2u);
  EXPECT_EQ(data["store_info"]["member_id"], data["items_info"]["member_id"]);
  EXPECT_TRUE(data.contains("favorite_count"));
  // Reading the detail counts as a view. If the first reply says 57, the second has to say 58, so
  // another detail request between these two would break the check.
  auto views = data["items_info"]["items_click"].get<std::int64_t>();
  auto again = get("/v1/used_home/items_detail", {{"items_id", "1001"}})["data"]["items_info"]["items_click"];
  EXPECT_EQ(again.get<std::int64_t>(), views + 1);
}

TEST_F(MarketContract, FavouritesAddCheckAndRemoveKeepTheCount) {
  auto token = signIn("13800000005");
  auto countOf = [&] {
    return get("/v1/used_home/items_detail", {{"items_id", "1100"}})["data"]["favorite_count"].get<int>();
  };
  // Removes a favourite that may already be there, so that the count taken next does not include
  // this member. The reply is ignored because it does not matter whether there was one.
  postForm("/v1/member_favorites/favorites_del", {{"fav_id", "1100"}}, token);
  auto before = countOf();
  ASSERT_EQ(postForm("/v1/member_favorites/favorites_add", {{"items_id", "1100"}}, token)["code"], 0);
  // Adding again succeeds but must not count twice: after two adds the count is before + 1.
  ASSERT_EQ(postForm("/v1/member_favorites/favorites_add", {{"items_id", "1100"}}, token)["code"], 0);
  EXPECT_EQ(countOf(), before + 1);
  // Two ids are asked about and the one that is a favourite comes back, as a number and not as
  // text.
  EXPECT_EQ(postForm("/v1/member_favorites/favorites_check", {{"items_ids", "1100,1101"}},
                     token)["data"]["favorite_ids"],
            json::array({1100}));
  ASSERT_EQ(postForm("/v1/member_favorites/favorites_del", {{"fav_id", "1100"}}, token)["code"], 0);
  EXPECT_EQ(countOf(), before);
  EXPECT_TRUE(
      postForm("/v1/member_favorites/favorites_check", {{"items_ids", "1100"}}, token)["data"]["favorite_ids"]
          .empty());

  expectFailure(postForm("/v1/member_favorites/favorites_add", {{"items_id", "999999"}}, token), 404);
  // One bad entry refuses the whole list, even though the 1 before it is valid.
  expectFailure(postForm("/v1/member_favorites/favorites_check", {{"items_ids", "1,x"}}, token), 400);
}

TEST_F(MarketContract, BlockHidesTheSellersItemsFromThatMemberOnly) {
  auto token = signIn("13800000001");
  auto first = list({{"limit", "100"}}, token)["data"]["items_list"][0];
  auto seller = first["member_id"].get<std::int64_t>();
  // Member 1 is the one signed in here. Blocking oneself is refused with 403, as checked below, so
  // the item must come from somebody else.
  ASSERT_NE(seller, 1);
  auto blocked = postForm("/v1/member_ugc_block/block_add",
                          {{"action_type", "block"},
                           {"reason", "隐藏卖家内容"},
                           {"content_type", "personal_used"},
                           {"content_id", std::to_string(first["items_id"].get<std::int64_t>())},
                           {"content_title", "t"},
                           {"content_text", ""},
                           {"target_author_id", std::to_string(seller)},
                           {"target_author_name", "n"},
                           {"route", "/items/1"},
                           {"block_state", "1"}},
                          token);
  ASSERT_EQ(blocked["code"], 0) << blocked;

  std::set<std::int64_t> mine;
  std::set<std::int64_t> everyone;
  // Three pages of 100 reach up to 300 items. Pages past the end are empty and add nothing to the
  // sets.
  for (int page = 1; page <= 3; ++page) {
    auto p = std::to_string(page);
    for (auto s : sellersOf(list({{"curpage", p}, {"limit", "100"}}, token))) mine.insert(s);
    for (auto s : sellersOf(list({{"curpage", p}, {"limit", "100"}}))) everyone.insert(s);
  }
  EXPECT_EQ(mine.count(seller), 0u);
  // The guest view must still show the seller. Without this, the zero above could simply mean that
  // the seller has no items on these pages.
  EXPECT_EQ(everyone.count(seller), 1u);

  expectFailure(postForm("/v1/member_ugc_block/block_add", {{"target_author_id", "1"}}, token), 403);
  expectFailure(postForm("/v1/member_ugc_block/block_add", {{"target_author_id", "0"}}, token), 400);
  expectFailure(postForm("/v1/member_ugc_block/block_add", {{"target_author_id", "99999"}}, token), 404);
}

TEST_F(MarketContract, ReportsAreAccepted) {
  auto token = signIn("13800000002");
  // An author_id of 0 and an empty author_name are accepted, so a report goes through without a
  // known author.
  auto reply = postForm("/v1/member_inform/inform_add",
                        {{"action_type", "report"},
                         {"reason", "不当闲置商品"},
                         {"content_type", "personal_used"},
                         {"content_id", "1001"},
                         {"content_title", "t"},
                         {"content_text", ""},
                         {"author_id", "0"},
                         {"author_name", ""},
                         {"route", "/items/1001"}},
                        token);
  ASSERT_EQ(reply["code"], 0) << reply;
  EXPECT_GT(reply["data"]["inform_id"].get<std::int64_t>(), 0);
  expectFailure(postForm("/v1/member_inform/inform_add", {{"content_type", "personal_used"}}, token), 400);
}

TEST_F(MarketContract, MessageSummaryHasTheFiveCategories) {
  auto token = signIn("13800000001");
  auto categories = get("/v1/member_message_center/summary", {}, token)["data"]["categories"];
  for (const auto* key : {"system", "interaction", "activity", "mall", "community"}) {
    // Must be an ASSERT: indexing a missing key on a non-const json object would insert a null and
    // hide what is wrong.
    ASSERT_TRUE(categories.contains(key)) << key;
    EXPECT_TRUE(categories[key]["count"].is_number_integer());
    EXPECT_TRUE(categories[key]["preview"].is_string());
    EXPECT_TRUE(categories[key]["display_time"].is_string());
  }
  // No other test here signs in with this number, so it stands for a member without any messages.
  auto fresh = get("/v1/member_message_center/summary", {}, signIn("13912345678"))["data"]["categories"];
  EXPECT_EQ(fresh["system"]["count"], 0);
}

TEST_F(MarketContract, RegionTreeHasTheEightTownsAndYanjisDistricts) {
  auto towns = get("/v1/area/flea_region_tree", {{"locale", "ko"}, {"lang", "ko"}})["data"]["area_list"];
  ASSERT_EQ(towns.size(), 8u);
  EXPECT_EQ(towns[0]["area_id"], 1671);
  EXPECT_EQ(towns[3]["area_name_zh"], "延吉");
  EXPECT_EQ(towns[3]["area_name_ko"], "연길");
  const auto& districts = towns[3]["district_list"];
  // The ids run without a gap from 45057 to 45074, which makes 18. The parent checked below, 1674,
  // is the town's own id.
  ASSERT_EQ(districts.size(), 18u);
  EXPECT_EQ(districts[0]["area_id"], 45057);
  EXPECT_EQ(districts[17]["area_id"], 45074);
  EXPECT_EQ(districts[17]["area_name_ko"], "기타지역");
  EXPECT_EQ(districts[6]["area_name_zh"], "金达莱");
  EXPECT_EQ(districts[6]["area_name_ko"], "진달래");
  EXPECT_EQ(districts[17]["area_parent_id"], 1674);
  EXPECT_TRUE(towns[0]["district_list"].empty());
}

TEST_F(MarketContract, SharePageShowsTheItemEscaped) {
  auto page = client()->Get("/shop/index.php?_Action=items&_Method=detail&items_id=1001");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  auto title = get("/v1/used_home/items_detail", {{"items_id", "1001"}})["data"]["items_info"]["items_name"];
  // The title is searched as raw text, so this seeded name must not contain characters that HTML
  // escaping would change.
  EXPECT_NE(page->body.find(title.get<std::string>()), std::string::npos);
  auto missing = client()->Get("/shop/index.php?_Action=items&_Method=detail&items_id=<script>");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  // The bad id may be refused in words, but it must not appear in the page as markup.
  EXPECT_EQ(missing->body.find("<script>"), std::string::npos);
}

TEST_F(MarketContract, ResetRestoresTheSeed) {
  auto token = signIn("13800000001");
  auto seller = list({{"limit", "1"}}, token)["data"]["items_list"][0]["member_id"];
  // The seller id is a json number; dump() turns it into the decimal text that a form field needs.
  postForm("/v1/member_ugc_block/block_add", {{"target_author_id", seller.dump()}}, token);
  EXPECT_EQ(dev("POST", "/dev/reset").first, 200);
  // Sessions go with the reset; the seller is listed again.
  expectFailure(get("/v1/member_message_center/summary", {}, token), 401);
  // Asked without a token, because the old session has just been refused.
  EXPECT_EQ(list({{"limit", "1"}})["data"]["items_list"][0]["member_id"], seller);
}

}  // namespace
}  // namespace vorlane::dev::testing
