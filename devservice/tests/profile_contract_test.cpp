// member_index and the management of a member's own items and community topics.
#include "service_fixture.hpp"

namespace vorlane::dev::testing {
namespace {

constexpr const char* kDemoPhone = "13800000001";
constexpr const char* kOtherPhone = "13800000002";

// Each test gets its own service with two members signed in. token_ belongs to the member under
// test and other_ to a second one, used to show that data and rights stay separate.
class ProfileContract : public ServiceTest {
 protected:
  void SetUp() override {
    // The base must run first: signIn sends requests to port_, which is only known once the
    // service is bound.
    ServiceTest::SetUp();
    token_ = signIn(kDemoPhone);
    other_ = signIn(kOtherPhone);
  }

  // An empty token makes get leave out the token header, so the same helper also covers the
  // signed-out case.
  json summary(bool lite, const std::string& token) {
    Fields query = {{"locale", "zh-Hans"}};
    if (lite) query.push_back({"lite", "1"});
    return get("/v1/member_index/index", query, token);
  }

  json usedList(const std::string& token) {
    return get("/v1/member_personal_store/used_list", {{"locale", "zh-Hans"}}, token);
  }

  // An item of the member's with the given status, made so by the member when needed.
  json ownItem(const std::string& token, const std::string& status = "available") {
    auto list = usedList(token)["data"]["items_list"];
    // EXPECT is used because the ASSERT macros return without a value and so can't be used in a
    // function that returns json.
    EXPECT_FALSE(list.empty());
    auto item = list[0];
    // The status is changed only when it differs. The returned item was read before that change,
    // so take its id or name from it, not its status.
    if (item["personal_trade_status"] != status) {
      auto reply = postForm("/v1/member_personal_store/update_trade_status",
                            {{"items_id", idOf(item)}, {"trade_status", status}}, token);
      EXPECT_EQ(reply["code"], 0) << reply;
    }
    return item;
  }

  // Ids arrive as JSON numbers, while form and query fields are strings.
  static std::string idOf(const json& item) { return std::to_string(item["items_id"].get<std::int64_t>()); }

  json detail(const std::string& id) { return get("/v1/used_home/items_detail", {{"items_id", id}}); }

  // fields is taken by value, so adding the id leaves the caller's object as it was.
  json edit(const std::string& id, json fields, const std::string& token) {
    fields["items_id"] = id;
    return postJson("/v1/member_personal_store/edit_items_basic", fields, token);
  }

  json topics(const std::string& token) {
    return get("/v1/member_community_hub/my_posts", {{"limit", "100"}}, token);
  }

  std::string token_;
  std::string other_;
};

TEST_F(ProfileContract, SummaryCountsTheMembersOwnData) {
  expectFailure(summary(true, ""), 401);

  auto lite = summary(true, token_)["data"]["member_info"];
  EXPECT_EQ(lite["available_predeposit"], "1234.50");
  EXPECT_EQ(lite["member_points"], 860);
  EXPECT_FALSE(lite.contains("member_name"));
  // These counts depend on the stored data, so only their type is checked.
  for (const auto* field : {"voucher_count", "friend_count", "order_nopay_count", "order_noship_count",
                            "order_noreceipt_count", "order_noeval_count"}) {
    EXPECT_TRUE(lite[field].is_number()) << field;
  }

  // A new favourite is counted at once; another member's summary is their own.
  auto before = lite["favorites_all"].get<std::int64_t>();
  // Looks for an item that is not yet a favourite, since adding one already counted could not
  // prove that the total rises by one. The check is sent with a single id, so an empty
  // favorite_ids answers for that item alone.
  auto item = get("/v1/used_home/items_list", {{"limit", "100"}})["data"]["items_list"];
  std::string fresh;
  for (const auto& entry : item) {
    auto id = idOf(entry);
    auto checked = postForm("/v1/member_favorites/favorites_check", {{"items_ids", id}}, token_);
    if (checked["data"]["favorite_ids"].empty()) {
      fresh = id;
      break;
    }
  }
  // Without such an item the remaining steps would send an empty id, so the test stops here.
  ASSERT_FALSE(fresh.empty());
  ASSERT_EQ(postForm("/v1/member_favorites/favorites_add", {{"items_id", fresh}}, token_)["code"], 0);
  EXPECT_EQ(summary(true, token_)["data"]["member_info"]["favorites_all"], before + 1);

  // The second member's full summary has the name and a masked phone number: 13800000002 is shown
  // as 138****0002.
  auto full = summary(false, other_)["data"]["member_info"];
  EXPECT_EQ(full["member_name"], "piaozhiyong");
  EXPECT_EQ(full["member_mobile"], "138****0002");
  EXPECT_EQ(full["available_predeposit"], "88.00");
}

TEST_F(ProfileContract, UsedListHoldsOnlyTheMembersItems) {
  expectFailure(usedList(""), 401);
  auto mine = usedList(token_)["data"]["items_list"];
  ASSERT_FALSE(mine.empty());
  // The member's own id comes from the summary, so no fixed id is needed for the comparison below.
  auto demo = summary(false, token_)["data"]["member_info"]["member_id"];
  for (const auto& item : mine) {
    EXPECT_EQ(item["member_id"], demo);
    for (const auto* field :
         {"items_id", "items_commonid", "items_name", "items_body", "items_price", "personal_region_text",
          "personal_trade_status", "sort_time", "items_addtime"}) {
      EXPECT_TRUE(item.contains(field)) << field;
    }
  }
}

TEST_F(ProfileContract, AnotherMembersEntriesAreRefused) {
  auto item = ownItem(other_);
  auto id = idOf(item);
  auto topic = topics(other_)["data"]["items_list"][0]["theme_id"].get<std::int64_t>();
  auto region = json(45062);
  struct Case {
    const char* name;
    json reply;
  };
  // All seven requests are sent while this array is being built, before the first reply is
  // checked. The checks after the loop therefore see the state left by every attempt.
  Case cases[] = {
      {"status", postForm("/v1/member_personal_store/update_trade_status",
                          {{"items_id", id}, {"trade_status", "paused"}}, token_)},
      {"bump", postForm("/v1/member_personal_store/bump_items", {{"items_id", id}}, token_)},
      {"edit", edit(id, {{"title", "x"}, {"body", "y"}, {"price", 1}, {"area_id", region}}, token_)},
      {"delete", postJson("/v1/member_personal_store/delete_items", {{"items_id", id}}, token_)},
      {"bump topic", postJson("/v1/member_community_hub/bump_post", {{"theme_id", topic}}, token_)},
      {"edit topic",
       postJson("/v1/member_community_hub/edit_post",
                {{"theme_id", topic}, {"title", "x"}, {"body", "y"}, {"area_id", region}}, token_)},
      {"delete topic", postJson("/v1/member_community_hub/delete_post", {{"theme_id", topic}}, token_)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectFailure(c.reply, 403);
  }
  // The refused edit tried to set the title to "x" and the refused delete to remove the item, so
  // an unchanged name rules out both. The topic must likewise still head its owner's list.
  EXPECT_EQ(detail(id)["data"]["items_info"]["items_name"], item["items_name"]);
  EXPECT_EQ(topics(other_)["data"]["items_list"][0]["theme_id"], topic);

  // An id that doesn't exist gives 404 where another member's entry gives 403, and a request
  // without a key gives 401.
  expectFailure(postJson("/v1/member_personal_store/delete_items", {{"items_id", 999999}}, token_), 404);
  expectFailure(postJson("/v1/member_community_hub/delete_post", {{"theme_id", 1}}, token_), 404);
  expectFailure(postJson("/v1/member_community_hub/delete_post", {{"theme_id", topic}}), 401);
}

TEST_F(ProfileContract, BumpWaitsFourHoursAndOnlyForAvailableItems) {
  auto id = idOf(ownItem(token_));
  advance(4 * 3600);  // whatever the seed's last bump was
  // The lambda keeps the id chosen above, so each call bumps the same item even after the list
  // order changes.
  auto bump = [&] { return postForm("/v1/member_personal_store/bump_items", {{"items_id", id}}, token_); };
  auto first = bump();
  ASSERT_EQ(first["code"], 0) << first;
  // The reply gives both times, and their difference must be the full wait of 14400 seconds.
  EXPECT_EQ(
      first["data"]["next_bump_time"].get<std::int64_t>() - first["data"]["sort_time"].get<std::int64_t>(),
      4 * 3600);
  expectFailure(bump(), 429);
  // Tests the exact boundary: after 14399 seconds the bump is still refused, and one second later
  // it is accepted. This also shows that the refused attempts did not restart the wait.
  advance(4 * 3600 - 1);
  expectFailure(bump(), 429);
  advance(1);
  EXPECT_EQ(bump()["code"], 0);

  // The bumped item leads the market's latest list.
  auto latest = get("/v1/used_home/items_list", {{"limit", "1"}, {"sort", "latest"}})["data"]["items_list"];
  EXPECT_EQ(idOf(latest[0]), id);

  // The wait is over before the status changes, so the 403 below comes from the status and not
  // from the four-hour rule, which would give 429.
  advance(4 * 3600);
  // ownItem changes the first item in the member's list, so this step relies on the bumped item
  // being first there.
  ownItem(token_, "reserved");
  expectFailure(bump(), 403);

  auto topic = topics(token_)["data"]["items_list"][0];
  auto bumpTopic = [&] {
    return postJson("/v1/member_community_hub/bump_post", {{"theme_id", topic["theme_id"]}}, token_);
  };
  // As for items, the clock moves past any earlier bump so that the first attempt can succeed.
  advance(4 * 3600);
  ASSERT_EQ(bumpTopic()["code"], 0);
  expectFailure(bumpTopic(), 429);
  // The list is read again because topic is a copy from before the bump. The bumped topic must
  // still be first, with its next bump four hours after its new sort time.
  auto after = topics(token_)["data"]["items_list"][0];
  EXPECT_EQ(after["theme_id"], topic["theme_id"]);
  EXPECT_EQ(after["next_bump_time"].get<std::int64_t>(), after["sort_time"].get<std::int64_t>() + 4 * 3600);
}

TEST_F(ProfileContract, StatusEditAndDeleteChangeWhatTheMarketShows) {
  auto id = idOf(ownItem(token_));
  // The keyword is the new title, so the item can be found only after the edit and while the
  // market lists it. Calling this after each step shows how that step changes the public list.
  auto inList = [&] {
    auto list =
        get("/v1/used_home/items_list", {{"limit", "100"}, {"keyword", "改过的标题"}})["data"]["items_list"];
    for (const auto& item : list) {
      if (idOf(item) == id) return true;
    }
    return false;
  };
  auto reply =
      edit(id, {{"title", "改过的标题"}, {"body", "新的正文"}, {"price", 12.5}, {"area_id", 45062}}, token_);
  ASSERT_EQ(reply["code"], 0) << reply;
  auto shown = detail(id)["data"]["items_info"];
  EXPECT_EQ(shown["items_name"], "改过的标题");
  // The price is sent as the number 12.5 and comes back as text with two decimals.
  EXPECT_EQ(shown["items_price"], "12.50");
  // Only area_id 45062 was sent; the place text in the reply is derived from it.
  EXPECT_EQ(shown["personal_region_text"], "延吉 河南区");
  EXPECT_TRUE(inList());

  ASSERT_EQ(postForm("/v1/member_personal_store/update_trade_status",
                     {{"items_id", id}, {"trade_status", "paused"}}, token_)["code"],
            0);
  EXPECT_FALSE(inList());
  ASSERT_EQ(postForm("/v1/member_personal_store/update_trade_status",
                     {{"items_id", id}, {"trade_status", "completed"}}, token_)["code"],
            0);
  // One state has two names: the public detail says "sold" while the member's own list says
  // "completed".
  EXPECT_EQ(detail(id)["data"]["items_info"]["personal_trade_status"], "sold");
  // Stays empty if the item is missing from the member's list, so the comparison below fails in
  // that case too.
  std::string memberSide;
  auto mine = usedList(token_)["data"]["items_list"];
  for (const auto& item : mine) {
    if (idOf(item) == id) memberSide = item["personal_trade_status"].get<std::string>();
  }
  EXPECT_EQ(memberSide, "completed");

  ASSERT_EQ(postJson("/v1/member_personal_store/delete_items", {{"items_id", id}}, token_)["code"], 0);
  // Deletion must show on both sides: the public detail gives 404, and the member's list no longer
  // holds the id.
  expectFailure(detail(id), 404);
  auto left = usedList(token_)["data"]["items_list"];
  for (const auto& item : left) EXPECT_NE(idOf(item), id);
}

TEST_F(ProfileContract, TopicsAreEditedAndDeleted) {
  auto list = topics(token_)["data"]["items_list"];
  // With at least two topics, one remains after the deletion, so the last loop has something to
  // compare.
  ASSERT_GE(list.size(), 2u);
  auto id = list[0]["theme_id"];
  auto reply =
      postJson("/v1/member_community_hub/edit_post",
               {{"theme_id", id}, {"title", "新标题"}, {"body", "新正文"}, {"area_id", 1678}}, token_);
  ASSERT_EQ(reply["code"], 0) << reply;
  // Reads the first entry again, so the edited topic must keep its place at the top of the list.
  auto edited = topics(token_)["data"]["items_list"][0];
  EXPECT_EQ(edited["title"], "新标题");
  // The place is derived from area_id 1678, as the request carries no place text.
  EXPECT_EQ(edited["place"], "龙井");

  ASSERT_EQ(postJson("/v1/member_community_hub/delete_post", {{"theme_id", id}}, token_)["code"], 0);
  auto after = topics(token_)["data"]["items_list"];
  EXPECT_EQ(after.size(), list.size() - 1);
  for (const auto& topic : after) EXPECT_NE(topic["theme_id"], id);
}

TEST_F(ProfileContract, BadEditsAreRefused) {
  auto id = idOf(ownItem(token_));
  // A complete set of accepted fields. Each case replaces or adds one field, so a 400 can be
  // traced to that field; items_commonid is the one that is added.
  json good = {{"title", "标题"}, {"body", "正文"}, {"price", "10"}, {"area_id", 45062}};
  struct Case {
    const char* field;
    json value;
  };
  Case cases[] = {
      {"title", ""},         {"title", std::string(121, 'a')},
      {"body", "  "},        {"price", "-1"},
      {"price", "abc"},      {"price", "1e12"},
      {"price", "0x10"},     {"price", "1e1"},
      {"area_id", 99999999}, {"area_id", "x"},
      {"items_commonid", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.value.dump());
    // A fresh copy for each case keeps one bad value from leaking into the next.
    auto fields = good;
    fields[c.field] = c.value;
    expectFailure(edit(id, fields, token_), 400);
  }
  // 120 characters of three bytes each make 360 bytes and are accepted, while 121 single-byte
  // letters are refused above, so the title limit counts characters, not bytes. The success also
  // confirms that the other fields in good are valid.
  auto title120 = std::string();
  for (int i = 0; i < 120; ++i) title120 += "字";
  auto fields = good;
  fields["title"] = title120;
  EXPECT_EQ(edit(id, fields, token_)["code"], 0);
}

TEST_F(ProfileContract, LocalLifeArticlesAreManagedAndTheFeedFollows) {
  auto mine =
      get("/v1/member_neighborhood_hub/my_life_posts", {{"limit", "100"}}, token_)["data"]["items_list"];
  auto theirs =
      get("/v1/member_neighborhood_hub/my_life_posts", {{"limit", "100"}}, other_)["data"]["items_list"];
  ASSERT_FALSE(mine.empty());
  ASSERT_FALSE(theirs.empty());
  // The id stays a JSON value so that it can be sent back unchanged in JSON bodies; dump() turns
  // it into digits for the query.
  auto id = mine[0]["article_id"];
  EXPECT_EQ(mine[0]["identity"], "local_life");
  EXPECT_TRUE(mine[0]["body"].is_string());

  // Deleting or updating the other member's article must give 403, as it does for items and
  // topics.
  auto other = theirs[0]["article_id"];
  expectFailure(postJson("/v1/member_neighborhood_hub/delete_life", {{"article_id", other}}, token_), 403);
  expectFailure(
      postJson("/v1/member_neighborhood_hub/update_life",
               {{"article_id", other}, {"class_id", 22}, {"title", "x"}, {"body", "y"}, {"area_id", 1678}},
               token_),
      403);

  // Moves past any earlier bump, so the first call succeeds and the second, at the same clock
  // time, is refused.
  advance(4 * 3600);
  ASSERT_EQ(postJson("/v1/member_neighborhood_hub/bump_life", {{"article_id", id}}, token_)["code"], 0);
  expectFailure(postJson("/v1/member_neighborhood_hub/bump_life", {{"article_id", id}}, token_), 429);

  auto reply = postJson("/v1/member_neighborhood_hub/update_life",
                        {{"article_id", id},
                         {"class_id", 23},
                         {"title", "改过的社区标题"},
                         {"body", "改过的正文"},
                         {"area_id", 1678},
                         {"location", "吉林 延边 龙井"}},
                        token_);
  ASSERT_EQ(reply["code"], 0) << reply;
  // An unknown class is refused even for the owner. The detail read next must still show the
  // earlier title, so the refused update may not store its "x".
  expectFailure(
      postJson("/v1/member_neighborhood_hub/update_life",
               {{"article_id", id}, {"class_id", 999}, {"title", "x"}, {"body", "y"}, {"area_id", 1678}},
               token_),
      400);
  auto shown = get("/v1/neighborhood_hub/life_detail", {{"article_id", id.dump()}})["data"]["article_info"];
  EXPECT_EQ(shown["article_title"], "改过的社区标题");
  EXPECT_EQ(shown["location"], "吉林 延边 龙井");

  ASSERT_EQ(postJson("/v1/member_neighborhood_hub/delete_life", {{"article_id", id}}, token_)["code"], 0);
  // The public detail must follow the deletion at once.
  expectFailure(get("/v1/neighborhood_hub/life_detail", {{"article_id", id.dump()}}), 404);
}

}  // namespace
}  // namespace vorlane::dev::testing
