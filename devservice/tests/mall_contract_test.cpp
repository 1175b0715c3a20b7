// items_class, items, member_cart and member_address against a seeded service.
#include <algorithm>
#include <set>

#include "service_fixture.hpp"

namespace vorlane::dev::testing {
namespace {

// Drives the catalogue, cart and address endpoints over HTTP and checks the JSON replies against
// seeded products and members. The fetching helpers ask the service anew whenever they are called,
// so a test changes something with postForm and then reads the state back through them. A
// successful reply has code 0; refusals go through expectFailure, with 400 for malformed values,
// 401 for no session, 403 for a broken rule and 404 for an unknown or foreign id. The cart and
// address tests rely on what the seed gives the member they sign in as, so changing the seed can
// break their opening checks.
class MallContract : public ServiceTest {
 protected:
  json products(const Fields& query) { return get("/v1/items/items_list", query); }

  json cart(const std::string& token) { return get("/v1/member_cart/cart_list", {}, token); }

  // Every line of the cart, across its store groups.
  std::vector<json> lines(const std::string& token) {
    std::vector<json> out;
    auto reply = cart(token);
    // Groups are flattened in reply order. A cart without groups gives an empty vector, which the
    // tests use as their check that nothing was added.
    for (const auto& group : reply["data"]["cart_list"]) {
      for (const auto& line : group["items"]) out.push_back(line);
    }
    return out;
  }

  // Reads the whole cart again on each call, so the result reflects the latest edit. The first
  // line with that product wins, which is enough because repeated adds are expected to merge into
  // one line.
  json lineOf(const std::string& token, std::int64_t product) {
    for (const auto& line : lines(token)) {
      if (line["items_id"] == product) return line;
    }
    // A product that is not in the cart gives a null value; callers test it with is_null().
    return json();
  }

  // Callers depend on the order of this list: the default address is expected at index 0.
  json addresses(const std::string& token) {
    return get("/v1/member_address/address_list", {}, token)["data"]["address_list"];
  }

  // Prices arrive as text with thousands separators. The commas must go before std::stod, which
  // stops at the first character it cannot use: "1,280.00" would otherwise read as 1 instead of
  // 1280.
  static double money(const json& value) {
    auto text = value.get<std::string>();
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return std::stod(text);
  }

  static int defaults(const json& list) {
    int count = 0;
    // The flag is the string "1", not a number or a boolean. The comparison adds 1 or 0 to the
    // count.
    for (const auto& a : list) count += a["is_default"] == "1";
    return count;
  }
};

TEST_F(MallContract, CategoriesAreLocalisedPairs) {
  auto list = get("/v1/items_class/tree")["data"]["category_list"];
  ASSERT_GE(list.size(), 10u);
  for (const auto& c : list) {
    auto name = c["gc_name"].get<std::string>();
    // Both language versions of a name travel in one string, separated by a bar.
    EXPECT_NE(name.find('|'), std::string::npos) << name;
    EXPECT_TRUE(c["gc_id"].is_number_integer());
  }
}

TEST_F(MallContract, CataloguePagesCoverEveryProductOnce) {
  std::set<std::int64_t> seen, stores, categories;
  bool soldOut = false, separated = false;
  json reply;
  int page = 0;
  // Page numbers start at 1, and the increment happens inside the request, so after the loop page
  // holds the last page that was fetched. The limit of 20 pages ends the loop even if hasmore
  // never turns false.
  do {
    reply = products({{"curpage", std::to_string(++page)}, {"limit", "24"}});
    ASSERT_EQ(reply["code"], 0) << reply;
    for (const auto& p : reply["data"]["items_list"]) {
      // The insert reports false for an id that is already in the set, so a product repeated on a
      // later page fails here.
      EXPECT_TRUE(seen.insert(p["items_id"].get<std::int64_t>()).second);
      stores.insert(p["store_id"].get<std::int64_t>());
      categories.insert(p["gc_id"].get<std::int64_t>());
      // These two flags collect over all pages. They make sure the seed holds a sold-out product
      // and a price long enough to need a separator, the two cases that are easy to lose when the
      // seed changes.
      soldOut |= p["items_storage"] == 0;
      separated |= p["items_price"].get<std::string>().find(',') != std::string::npos;
      EXPECT_NE(p["items_name"].get<std::string>().find('|'), std::string::npos);
      EXPECT_GT(money(p["items_price"]), 0);
    }
  } while (reply["hasmore"] == true && page < 20);
  EXPECT_EQ(page, reply["page_total"].get<int>());
  // With 24 products a page, 80 products need at least four pages, so the walk really crosses page
  // borders.
  EXPECT_GE(seen.size(), 80u);
  EXPECT_GE(categories.size(), 10u);
  EXPECT_GE(stores.size(), 3u);
  EXPECT_TRUE(soldOut);
  EXPECT_TRUE(separated);
}

TEST_F(MallContract, FiltersByCategoryAndKeyword) {
  auto byCategory = products({{"gc_id", "204"}, {"limit", "100"}})["data"]["items_list"];
  ASSERT_FALSE(byCategory.empty());
  for (const auto& p : byCategory) EXPECT_EQ(p["gc_id"], 204);

  // The first two words name the same food in Chinese and in Korean, so a search has to work in
  // either language whatever the locale of the request.
  for (const auto* keyword : {"泡菜", "김치", "长白山特产馆"}) {
    auto found = products({{"keyword", keyword}})["data"]["items_list"];
    EXPECT_FALSE(found.empty()) << keyword;
  }
  // In SQL patterns, percent and underscore are wildcards and a backslash is often the escape.
  // Here they must count as plain text: the reply is a success with no products, neither an error
  // nor the full catalogue.
  auto none = products({{"keyword", "100%_\\"}});
  EXPECT_EQ(none["code"], 0);
  EXPECT_TRUE(none["data"]["items_list"].empty());
  expectFailure(products({{"gc_id", "x"}}), 400);
  expectFailure(products({{"limit", "1000"}}), 400);
}

TEST_F(MallContract, DetailCarriesImagesStoreAndBody) {
  auto reply = get("/v1/items/items_detail", {{"items_id", "5001"}, {"locale", "ko"}});
  ASSERT_EQ(reply["code"], 0) << reply;
  const auto& data = reply["data"];
  EXPECT_EQ(data["items_info"]["items_id"], 5001);
  EXPECT_FALSE(data["store_info"]["store_name"].get<std::string>().empty());
  EXPECT_EQ(data["store_info"]["store_id"], data["items_info"]["store_id"]);
  EXPECT_NE(data["items_info"]["mobile_body"].get<std::string>().find("<p>"), std::string::npos);
  ASSERT_GE(data["items_image"].size(), 2u);
  auto url = data["items_image"][1].get<std::string>();
  auto origin = "https://127.0.0.1:" + std::to_string(port_);
  // Finding the origin at position 0 is a starts-with test. It is an ASSERT because the next step
  // cuts off that many characters to get the path the client needs.
  ASSERT_EQ(url.rfind(origin, 0), 0u);
  auto image = client()->Get(url.substr(origin.size()).c_str());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->status, 200);
  EXPECT_EQ(image->get_header_value("Content-Type"), "image/svg+xml");

  // A well-formed id that matches nothing gives 404, while one that cannot be an id at all gives
  // 400.
  expectFailure(get("/v1/items/items_detail", {{"items_id", "999999"}}), 404);
  expectFailure(get("/v1/items/items_detail", {{"items_id", "-1"}}), 400);
}

TEST_F(MallContract, CartNeedsASession) {
  expectFailure(cart(""), 401);
  expectFailure(postForm("/v1/member_cart/cart_add", {{"items_id", "5001"}, {"quantity", "1"}}), 401);
}

TEST_F(MallContract, AddingTwiceRaisesTheQuantityAndGroupsByStore) {
  auto token = signIn("13800000001");
  EXPECT_TRUE(lines(token).empty());
  // Two adds of 2 must end as one line with quantity 4, not as two lines.
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(postForm("/v1/member_cart/cart_add", {{"items_id", "5001"}, {"quantity", "2"}}, token)["code"],
              0);
  }
  EXPECT_EQ(postForm("/v1/member_cart/cart_add", {{"items_id", "5022"}, {"quantity", "1"}}, token)["code"],
            0);
  auto all = lines(token);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(lineOf(token, 5001)["items_num"], 4);
  auto groups = cart(token)["data"]["cart_list"];
  // Two groups for two products means that 5001 and 5022 have to belong to different stores in the
  // seed.
  ASSERT_EQ(groups.size(), 2u);
  for (const auto& group : groups) {
    EXPECT_FALSE(group["store_name"].get<std::string>().empty());
    for (const auto& line : group["items"]) EXPECT_EQ(line["store_id"], group["store_id"]);
  }
}

TEST_F(MallContract, QuantitiesStayWithinOneAndTheStock) {
  auto token = signIn("13800000001");
  // The stock is read from the service instead of being written here, so the limits below follow
  // the seed.
  auto stock = get("/v1/items/items_detail", {{"items_id", "5002"}})["data"]["items_info"]["items_storage"]
                   .get<std::int64_t>();
  // With a stock of 1, the last edit down to 1 would change nothing and prove nothing.
  ASSERT_GT(stock, 1);
  struct Case {
    std::string quantity;
    int code;
  };
  // Text that is not a whole number of at least 1 is malformed and gets 400. A valid number above
  // the stock breaks a rule and gets 403.
  for (const auto& c : std::vector<Case>{
           {"0", 400}, {"-1", 400}, {"1.5", 400}, {"abc", 400}, {std::to_string(stock + 1), 403}}) {
    expectFailure(
        postForm("/v1/member_cart/cart_add", {{"items_id", "5002"}, {"quantity", c.quantity}}, token),
        c.code);
  }
  EXPECT_TRUE(lines(token).empty());
  // Sold out: product 5005 has no stock.
  expectFailure(postForm("/v1/member_cart/cart_add", {{"items_id", "5005"}, {"quantity", "1"}}, token), 403);
  expectFailure(postForm("/v1/member_cart/cart_add", {{"items_id", "999999"}, {"quantity", "1"}}, token),
                404);

  // The stock itself is still allowed. This fills the line to the limit, so the single extra unit
  // added next makes stock + 1 and is refused, although 1 alone would be fine.
  ASSERT_EQ(postForm("/v1/member_cart/cart_add", {{"items_id", "5002"}, {"quantity", std::to_string(stock)}},
                     token)["code"],
            0);
  expectFailure(postForm("/v1/member_cart/cart_add", {{"items_id", "5002"}, {"quantity", "1"}}, token), 403);
  auto cartId = std::to_string(lineOf(token, 5002)["cart_id"].get<std::int64_t>());
  for (const auto& q : {std::string("0"), std::to_string(stock + 1), std::string("")}) {
    expectFailure(
        postForm("/v1/member_cart/cart_edit_quantity", {{"cart_id", cartId}, {"quantity", q}}, token),
        q == "0" || q.empty() ? 400 : 403);
  }
  // Editing replaces the quantity where adding sums it: the line goes from the full stock to 1.
  EXPECT_EQ(
      postForm("/v1/member_cart/cart_edit_quantity", {{"cart_id", cartId}, {"quantity", "1"}}, token)["code"],
      0);
  EXPECT_EQ(lineOf(token, 5002)["items_num"], 1);
}

TEST_F(MallContract, AnotherMembersCartLinesAreRefused) {
  auto mine = signIn("13800000001");
  auto theirs = signIn("13800000002");
  // Member 2 must have a cart line in the seed; at() throws if the cart is empty.
  auto line = lines(theirs).at(0);
  auto cartId = std::to_string(line["cart_id"].get<std::int64_t>());
  // A foreign line answers 404, the same as a deleted one at the end of this test, so the reply
  // does not tell whether the id exists.
  expectFailure(
      postForm("/v1/member_cart/cart_edit_quantity", {{"cart_id", cartId}, {"quantity", "1"}}, mine), 404);
  expectFailure(postForm("/v1/member_cart/cart_del", {{"cart_id", cartId}}, mine), 404);
  EXPECT_EQ(lineOf(theirs, line["items_id"].get<std::int64_t>())["items_num"], line["items_num"]);

  // The owner can delete the same id, which shows that the refusals above came from ownership and
  // not from a bad id.
  EXPECT_EQ(postForm("/v1/member_cart/cart_del", {{"cart_id", cartId}}, theirs)["code"], 0);
  EXPECT_TRUE(lineOf(theirs, line["items_id"].get<std::int64_t>()).is_null());
  expectFailure(postForm("/v1/member_cart/cart_del", {{"cart_id", cartId}}, theirs), 404);
}

TEST_F(MallContract, AddressesKeepExactlyOneDefault) {
  auto token = signIn("13800000003");
  EXPECT_TRUE(addresses(token).empty());
  Fields first = {{"true_name", "김서연"},    {"area_id", "45062"},
                  {"city_id", "1674"},        {"area_info", "吉林 延边 延吉 河南区"},
                  {"address", "光明街 1 号"}, {"mob_phone", "13800000003"},
                  {"tel_phone", ""},          {"is_default", "false"}};
  ASSERT_EQ(postForm("/v1/member_address/address_add", first, token)["code"], 0);
  auto list = addresses(token);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["is_default"], "1") << "the first address is the default";

  // This address names a town directly, without a district. The empty city_id is filled in from
  // area_id, so both come back as 1677.
  Fields second = {{"true_name", "김서연"},         {"area_id", "1677"},        {"city_id", ""},
                   {"area_info", "吉林 延边 珲春"}, {"address", "口岸路 9 号"}, {"mob_phone", "13800000003"},
                   {"is_default", "true"}};
  ASSERT_EQ(postForm("/v1/member_address/address_add", second, token)["code"], 0);
  list = addresses(token);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(defaults(list), 1);
  // The new default has moved to the front, which leaves the first address at index 1 for the next
  // step.
  EXPECT_EQ(list[0]["area_id"], 1677);
  EXPECT_EQ(list[0]["city_id"], 1677);

  auto other = std::to_string(list[1]["address_id"].get<std::int64_t>());
  ASSERT_EQ(postForm("/v1/member_address/address_default_set", {{"address_id", other}}, token)["code"], 0);
  list = addresses(token);
  EXPECT_EQ(defaults(list), 1);
  EXPECT_EQ(std::to_string(list[0]["address_id"].get<std::int64_t>()), other);

  // Deletes the address that is the default at this point, so the other one has to be promoted.
  ASSERT_EQ(postForm("/v1/member_address/address_del", {{"address_id", other}}, token)["code"], 0);
  list = addresses(token);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["is_default"], "1") << "the remaining address takes over the default";
}

TEST_F(MallContract, AddressAddRefusesBadFields) {
  auto token = signIn("13800000003");
  Fields good = {{"true_name", "김서연"},    {"area_id", "45062"},
                 {"city_id", "1674"},        {"area_info", "吉林 延边 延吉 河南区"},
                 {"address", "光明街 1 号"}, {"mob_phone", "13800000003"},
                 {"is_default", "false"}};
  // Copies the valid form and swaps one field, so a refusal can be traced to that field alone. A
  // name that is not in the form would change nothing and the add would succeed.
  auto with = [&](const std::string& name, const std::string& value) {
    Fields out;
    for (const auto& [n, v] : good) out.push_back({n, n == name ? value : v});
    return out;
  };
  // City 1677 is refused because district 45062 belongs to 1674. The last four cases hold broken
  // UTF-8 or an embedded NUL. That NUL string needs its explicit length of 10 bytes, as
  // construction would otherwise stop at the NUL, and the last literal is split so that the digit
  // 1 is not read as part of the hex escape.
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"true_name", ""},
                                                        {"address", " "},
                                                        {"area_info", ""},
                                                        {"mob_phone", ""},
                                                        {"area_id", "45062x"},
                                                        {"city_id", "1677"},
                                                        {"area_id", "999"},
                                                        {"is_default", "maybe"},
                                                        {"address", std::string(400, 'a')},
                                                        {"true_name", "\xbf\xbf\xbf\xbf"},
                                                        {"true_name", "김\xed\xa0\x80서연"},
                                                        {"true_name", std::string("김\0서연", 10)},
                                                        {"address",
                                                         "光明街\xc0\xaf"
                                                         "1 号"}}) {
    expectFailure(postForm("/v1/member_address/address_add", with(name, value), token), 400);
  }
  EXPECT_TRUE(addresses(token).empty());
}

TEST_F(MallContract, AnotherMembersAddressesAreRefused) {
  auto mine = signIn("13800000003");
  auto theirs = signIn("13800000001");
  auto list = addresses(theirs);
  ASSERT_EQ(list.size(), 2u);
  // The default comes first, so index 1 is the other address. Making it the default would visibly
  // change the list, and the final comparison would catch it.
  auto notDefault = std::to_string(list[1]["address_id"].get<std::int64_t>());
  expectFailure(postForm("/v1/member_address/address_default_set", {{"address_id", notDefault}}, mine), 404);
  expectFailure(postForm("/v1/member_address/address_del", {{"address_id", notDefault}}, mine), 404);
  EXPECT_TRUE(addresses(mine).empty());
  EXPECT_EQ(addresses(theirs), list);
}

}  // namespace
}  // namespace vorlane::dev::testing
