// member_fund, member_points, member_voucher, member_friend and the favourites lists.
#include <set>

#include "service_fixture.hpp"

namespace vorlane::dev::testing {
namespace {

// Checks a member's own tools: recharge cards, points, vouchers, friends and favourites. Two
// members are signed in before each test, one to act and one to show that the effects stay with
// the member who caused them. A typical test reads a balance, count or list through a helper,
// performs the action, and reads again to compare. Refused calls are followed by such readings
// where money, points or friends could have changed. Steps within a test build on each other,
// since cards get used up, voucher limits fill and friendships change state, so their order
// matters.
class MemberToolsContract : public ServiceTest {
 protected:
  // The base fixture has to be set up before signIn can use the service.
  void SetUp() override {
    ServiceTest::SetUp();
    token_ = signIn("13800000001");
    other_ = signIn("13800000002");
  }

  // The profile is fetched again on every call. balance(), points() and the count checks all read
  // from it, so they see the state after the latest action.
  json info(const std::string& token) {
    return get("/v1/member_index/index", {{"lite", "1"}}, token)["data"]["member_info"];
  }
  // The balance arrives as text and becomes a double, so callers compare it with EXPECT_NEAR and
  // not for equality.
  double balance(const std::string& token) {
    return std::stod(info(token)["available_predeposit"].get<std::string>());
  }
  std::int64_t points(const std::string& token) { return info(token)["member_points"].get<std::int64_t>(); }

  // Lists the cards that are still unused. A redeemed card disappears, so index 0 names a
  // different card after each success.
  json cards() { return dev("GET", "/dev/recharge-cards").second; }

  json recharge(const std::string& sn, const std::string& token) {
    return postForm("/v1/member_fund/rechargecard_add", {{"rc_sn", sn}}, token);
  }

  // Voucher ids are strings. The result is null when the template is not on the first page, which
  // is how an expired one shows up.
  json templateOf(const std::string& id, const std::string& token) {
    auto list =
        postForm("/v1/member_voucher/template_list", {{"curpage", "1"}}, token)["data"]["template_list"];
    for (const auto& t : list) {
      if (t["voucher_t_id"] == id) return t;
    }
    return json();
  }
  json receive(const std::string& id, const std::string& token) {
    return postForm("/v1/member_voucher/voucher_freeex", {{"tid", id}}, token);
  }

  // With includeBlocked set to "1" the list also holds blocked friends, who are otherwise left
  // out.
  json friends(const std::string& token, const std::string& includeBlocked = "0") {
    return get("/v1/member_friend/list", {{"include_blocked", includeBlocked}, {"limit", "80"}},
               token)["data"]["friend_list"];
  }
  // A set makes the comparison independent of list order. The ids are strings here, while the
  // market's item lists carry member_id as a number.
  static std::set<std::string> idsOf(const json& list) {
    std::set<std::string> out;
    for (const auto& f : list) out.insert(f["member_id"].get<std::string>());
    return out;
  }
  // The action is the last part of the path, and the parameters go as a JSON body where the other
  // helpers send a form.
  json friendAction(const std::string& action, json params, const std::string& token) {
    return postJson("/v1/member_friend/" + action, params, token);
  }

  // Member 1, who acts in most tests.
  std::string token_;
  // Member 2, used to check that something is closed to, or separate for, another member.
  std::string other_;
};

TEST_F(MemberToolsContract, RechargeCardCountsOnceForOneMember) {
  auto list = cards();
  ASSERT_TRUE(list.is_array());
  ASSERT_FALSE(list.empty());
  auto sn = list[0]["sn"].get<std::string>();
  auto amount = std::stod(list[0]["amount"].get<std::string>());
  auto before = balance(token_);

  auto done = recharge(sn, token_);
  ASSERT_EQ(done["code"], 0) << done;
  EXPECT_NEAR(balance(token_), before + amount, 0.001);

  // The newest ledger line is the recharge, under today's group.
  auto log = get("/v1/member_fund/predepositlog", {{"curpage", "1"}}, token_);
  ASSERT_EQ(log["code"], 0) << log;
  // Both the day groups and the lines inside them run from newest to oldest, so the first of each
  // is the recharge just made.
  auto line = log["data"][0]["list"][0];
  EXPECT_EQ(line["lg_type"], "recharge");
  EXPECT_NEAR(line["lg_av_amount"].get<double>(), amount, 0.001);
  EXPECT_FALSE(line["lg_add_time_text"].get<std::string>().empty());

  // Used: refused to the same member and to any other, and gone from the dev list.
  expectFailure(recharge(sn, token_), 403);
  expectFailure(recharge(sn, other_), 403);
  // Still raised by one amount: neither refused attempt has added anything.
  EXPECT_NEAR(balance(token_), before + amount, 0.001);
  for (const auto& card : cards()) EXPECT_NE(card["sn"], sn);

  // Printed cards may carry spaces.
  auto second = cards()[0]["sn"].get<std::string>();
  // A space after the fourth digit must be ignored. The card comes from a fresh list, since the
  // first one is already used.
  EXPECT_EQ(recharge(second.substr(0, 4) + " " + second.substr(4), other_)["code"], 0);

  expectFailure(recharge("8800000000000000", token_), 404);
  expectFailure(recharge("", token_), 400);
  expectFailure(recharge("' OR 1=1 --", token_), 400);
  // Empty, non-numeric and overlong input is malformed and gets 400, while the sixteen-digit
  // number above has the right form and gets 404.
  expectFailure(recharge(std::string(100, '8'), token_), 400);
  expectFailure(recharge(sn, ""), 401);
  expectFailure(get("/v1/member_fund/predepositlog", {{"curpage", "x"}}, token_), 400);
}

TEST_F(MemberToolsContract, WrongCardNumbersLockTheMemberOutForTenMinutes) {
  auto sn = cards()[0]["sn"].get<std::string>();
  auto before = balance(token_);
  // A burst of guesses: five are looked up, the rest refused without a look.
  int unknown = 0, refused = 0;
  // The suffix runs from 10 to 29, so it always has two digits and all twenty numbers keep the
  // same length. A shorter one might be refused for its form and spoil the count.
  for (int i = 0; i < 20; ++i) {
    auto reply = recharge("88000000000000" + std::to_string(10 + i), token_);
    unknown += reply["code"] == 404;
    refused += reply["code"] == 429;
  }
  // The fifth failure still gets its 404; the lock applies from the sixth attempt, which leaves 15
  // of the 20 refused with 429.
  EXPECT_EQ(unknown, 5);
  EXPECT_EQ(refused, 15);

  // Locked out, even for a real card; other members are not.
  auto locked = recharge(sn, token_);
  expectFailure(locked, 429);
  EXPECT_NE(locked["data"]["error"].get<std::string>().find("10 分钟"), std::string::npos) << locked;
  auto korean = postForm("/v1/member_fund/rechargecard_add", {{"rc_sn", sn}, {"locale", "ko"}}, token_);
  EXPECT_NE(korean["data"]["error"].get<std::string>().find("10분"), std::string::npos) << korean;
  // The 404 shows that the number was looked up: failures are counted for each member separately.
  expectFailure(recharge("8800000000000099", other_), 404);
  // The lock lasts 600 seconds. After 599 it still holds, and the one second added below brings it
  // to exactly 600, when the card is accepted.
  advance(599);
  expectFailure(recharge(sn, token_), 429);
  EXPECT_NEAR(balance(token_), before, 0.001);

  advance(1);
  EXPECT_EQ(recharge(sn, token_)["code"], 0);
  // One more wrong number after the lock does not lock again.
  expectFailure(recharge("8800000000000098", token_), 404);
  // This second number also gets 404 and not 429, so the earlier five failures no longer count.
  expectFailure(recharge("8800000000000097", token_), 404);
}

TEST_F(MemberToolsContract, LedgersPageAndRulesAnswer) {
  auto first = get("/v1/member_points/pointslog", {{"curpage", "1"}}, token_);
  ASSERT_EQ(first["code"], 0) << first;
  EXPECT_TRUE(first["hasmore"].get<bool>());
  auto second = get("/v1/member_points/pointslog", {{"curpage", "2"}}, token_);
  // Page 1 has more and page 2 does not, so the two pages together are the whole ledger and can be
  // summed.
  EXPECT_FALSE(second["hasmore"].get<bool>());
  std::int64_t sum = 0;
  for (const auto* page : {&first, &second}) {
    for (const auto& line : (*page)["data"]["log_list"]) sum += line["pl_points"].get<std::int64_t>();
  }
  // The points balance must equal the sum of all signed ledger lines, with spending counted as
  // negative.
  EXPECT_EQ(sum, points(token_));

  auto rules = get("/v1/member_points/points_rule", {}, token_)["data"]["rules"];
  for (const auto* name : {"points_reg", "points_login", "points_comments", "points_orderrate"}) {
    // value() gives 0 for a missing rule, so the check fails with its name instead of throwing.
    EXPECT_GT(rules.value(name, 0), 0) << name;
  }
  expectFailure(get("/v1/member_points/pointslog", {}, ""), 401);
}

TEST_F(MemberToolsContract, VoucherButtonsShowAShortStateAndReceivingAnswersTheReason) {
  // Maps each template id on the first page to the short text that its button shows in the given
  // language.
  auto states = [this](const std::string& locale) {
    std::map<std::string, std::string> out;
    auto list = postForm("/v1/member_voucher/template_list", {{"curpage", "1"}, {"locale", locale}},
                         token_)["data"]["template_list"];
    for (const auto& t : list) out[t["voucher_t_id"].get<std::string>()] = t["receive_message"];
    return out;
  };
  struct Case {
    std::string id;
    std::string zh;
    std::string ko;
    std::string reasonKo;  // the refusal when received anyway; empty: received
  };
  const std::vector<Case> cases = {
      {"9001", "已领取", "받기 완료", "받을 수 있는 수량을 모두 받았습니다"},
      {"9006", "积分不足", "포인트 부족", "포인트가 부족합니다"},
      {"9004", "", "", ""},
  };
  // Both languages are read before the loop, because receiving a voucher there changes the states.
  auto zh = states("zh-Hans");
  auto ko = states("ko");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(zh[c.id], c.zh);
    EXPECT_EQ(ko[c.id], c.ko);
    // The request is sent even when the button says no, so the service itself must refuse and give
    // the longer reason.
    auto reply = postForm("/v1/member_voucher/voucher_freeex", {{"tid", c.id}, {"locale", "ko"}}, token_);
    if (c.reasonKo.empty()) {
      EXPECT_EQ(reply["code"], 0) << reply;
    } else {
      expectFailure(reply, 403);
      EXPECT_EQ(reply["data"]["error"], c.reasonKo);
    }
  }
}

TEST_F(MemberToolsContract, VoucherTemplatesKeepTheirLimitsAndPointPrices) {
  // Counts the vouchers in state "1" on the first page. The test compares differences, so it need
  // not know how many the seed gives.
  auto held = [this](const std::string& token) {
    return postForm("/v1/member_voucher/voucher_list", {{"curpage", "1"}, {"voucher_state", "1"}},
                    token)["data"]["voucher_list"]
        .size();
  };
  auto heldBefore = held(token_);
  // Already held once, its limit.
  EXPECT_EQ(templateOf("9001", token_)["can_receive"], 0);
  expectFailure(receive("9001", token_), 403);

  // Two per member.
  ASSERT_EQ(templateOf("9004", token_)["can_receive"], 1);
  EXPECT_EQ(receive("9004", token_)["code"], 0);
  EXPECT_EQ(receive("9004", token_)["code"], 0);
  // Two receipts reach the limit of two, so the template reports itself closed before the third
  // attempt is refused.
  EXPECT_EQ(templateOf("9004", token_)["can_receive"], 0);
  EXPECT_FALSE(templateOf("9004", token_)["receive_message"].get<std::string>().empty());
  expectFailure(receive("9004", token_), 403);
  EXPECT_EQ(held(token_), heldBefore + 2);
  // The profile shows the same number as the list. The cast keeps the comparison between signed
  // values, as the list size is unsigned.
  EXPECT_EQ(info(token_)["voucher_count"], static_cast<std::int64_t>(heldBefore + 2));

  // Costs 300 points: taken once, written to the ledger.
  auto pointsBefore = points(token_);
  ASSERT_EQ(receive("9005", token_)["code"], 0);
  EXPECT_EQ(points(token_), pointsBefore - 300);
  // The newest ledger line comes first, so index 0 is the purchase just made.
  auto line = get("/v1/member_points/pointslog", {{"curpage", "1"}}, token_)["data"]["log_list"][0];
  EXPECT_EQ(line["pl_stage"], "app");
  EXPECT_EQ(line["pl_points"], -300);

  // More points than the member has, given out in full, expired, unknown.
  EXPECT_EQ(templateOf("9006", token_)["can_receive"], 0);
  expectFailure(receive("9006", token_), 403);
  // The refused purchase costs nothing: the balance is still down by the 300 of template 9005
  // alone.
  EXPECT_EQ(points(token_), pointsBefore - 300);
  expectFailure(receive("9007", token_), 403);
  // An expired template is missing from the list, yet receiving it gives 403 and not 404, because
  // the id is still known.
  EXPECT_TRUE(templateOf("9008", token_).is_null());
  expectFailure(receive("9008", token_), 403);
  expectFailure(receive("424242", token_), 404);
  expectFailure(receive("abc", token_), 400);
  expectFailure(receive("9004", ""), 401);

  // Member 4 has 40 points: the 300-point template is refused to them.
  auto poor = signIn("13800000004");
  EXPECT_EQ(templateOf("9005", poor)["can_receive"], 0);
  expectFailure(receive("9005", poor), 403);
  EXPECT_EQ(points(poor), 40);
}

TEST_F(MemberToolsContract, FriendsBelongToTheirMember) {
  auto mine = friends(token_);
  // The full set is compared, so an extra friend in the seed fails as well as a missing one.
  EXPECT_EQ(idsOf(mine), (std::set<std::string>{"2", "3", "4", "12"}));
  // Member 2 cannot touch member 1's friend 3, who is not theirs.
  for (const auto* action : {"alias", "delete", "block"}) {
    // One body serves all three actions; the alias matters to the first of them.
    expectFailure(friendAction(action, {{"member_id", "3"}, {"alias", "x"}}, other_), 404);
  }
  EXPECT_EQ(idsOf(friends(token_)), idsOf(mine));
  EXPECT_EQ(idsOf(friends(other_)), (std::set<std::string>{"1", "5"}));

  // Adding oneself breaks a rule (403), an unknown member is not found (404) and an id that is no
  // number is malformed (400).
  expectFailure(friendAction("add", {{"member_id", "1"}}, token_), 403);
  expectFailure(friendAction("add", {{"member_id", "99999"}}, token_), 404);
  expectFailure(friendAction("add", {{"member_id", "x"}}, token_), 400);
  expectFailure(friendAction("add", {{"member_id", "13"}}, ""), 401);
  expectFailure(get("/v1/member_friend/search", {{"keyword", ""}}, token_), 400);
}

TEST_F(MemberToolsContract, FriendAddAliasBlockAndDelete) {
  auto search = [this](const std::string& keyword) {
    return get("/v1/member_friend/search", {{"keyword", keyword}, {"limit", "30"}},
               token_)["data"]["member_list"];
  };
  auto found = search("李文浩");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["member_id"], "13");
  // The status moves from none to accepted and then to blocked in the course of this test.
  EXPECT_EQ(found[0]["friend_status"], "none");
  // A phone number finds only when whole; wildcards are plain text.
  EXPECT_EQ(search("13800000003")[0]["member_id"], "3");
  // The first ten digits of the number above find nobody, so numbers cannot be worked out digit by
  // digit.
  EXPECT_TRUE(search("1380000000").empty());
  EXPECT_TRUE(search("%").empty());

  ASSERT_EQ(
      friendAction("add", {{"member_id", "13"}, {"source_type", "desktop_friend_manage"}}, token_)["code"],
      0);
  EXPECT_EQ(search("李文浩")[0]["friend_status"], "accepted");
  // Four friends from the seed and the new one make 5. No confirmation by the other side is
  // needed.
  EXPECT_EQ(info(token_)["friend_count"], 5);

  // The blanks around the alias are trimmed before it is stored.
  ASSERT_EQ(friendAction("alias", {{"member_id", "13"}, {"alias", " 文浩 "}}, token_)["code"], 0);
  for (const auto& f : friends(token_)) {
    if (f["member_id"] == "13") {
      EXPECT_EQ(f["friend_alias"], "文浩");
    }
  }
  expectFailure(friendAction("alias", {{"member_id", "13"}, {"alias", std::string(400, 'a')}}, token_), 400);

  // Blocking hides the friend and their market items, as the market's block does.
  ASSERT_EQ(friendAction("block", {{"member_id", "13"}}, token_)["code"], 0);
  EXPECT_EQ(idsOf(friends(token_)).count("13"), 0u);
  EXPECT_EQ(idsOf(friends(token_, "1")).count("13"), 1u);
  EXPECT_EQ(search("李文浩")[0]["friend_status"], "blocked");
  // Back to 4: a blocked friend no longer counts, although the list can still show them on
  // request.
  EXPECT_EQ(info(token_)["friend_count"], 4);
  for (int page = 1; page <= 3; ++page) {
    auto items =
        get("/v1/used_home/items_list",
            {{"curpage", std::to_string(page)}, {"limit", "100"}, {"sale_scene", "personal_used"}}, token_);
    for (const auto& item : items["data"]["items_list"]) EXPECT_NE(item["member_id"], 13);
  }
  // A block cannot be undone by adding the friend again.
  expectFailure(friendAction("add", {{"member_id", "13"}}, token_), 403);

  // Deleting ends the friendship on both sides.
  ASSERT_EQ(friendAction("delete", {{"member_id", "2"}}, token_)["code"], 0);
  EXPECT_EQ(idsOf(friends(token_)).count("2"), 0u);
  EXPECT_EQ(idsOf(friends(other_)).count("1"), 0u);
  // The friendship is already gone, so deleting it twice gives 404.
  expectFailure(friendAction("delete", {{"member_id", "2"}}, token_), 404);
}

TEST_F(MemberToolsContract, FavouritesListHoldsItemsProductsAndLikes) {
  // The page number goes out under both names, curpage and page.
  auto page = [this](const std::string& n) {
    return get("/v1/member_favorites/favorites_list",
               {{"curpage", n}, {"page", n}, {"limit", "20"}, {"scope", "all"}}, token_);
  };
  auto first = page("1");
  ASSERT_EQ(first["code"], 0) << first;
  std::set<std::string> scopes;
  for (const auto& f : first["data"]["favorites_list"]) scopes.insert(f["favorite_scope"].get<std::string>());
  EXPECT_EQ(scopes, (std::set<std::string>{"used", "product"}));
  auto liked = get("/v1/member_neighborhood_hub/liked_list",
                   {{"curpage", "1"}, {"page", "1"}, {"limit", "20"}}, token_);
  ASSERT_EQ(liked["code"], 0) << liked;
  auto likes = liked["data"]["lists"];
  ASSERT_FALSE(likes.empty());
  EXPECT_EQ(likes[0]["target_type"], "life");
  // The profile counter covers favourites and likes together. The sum works because all favourites
  // fit on the first page of 20.
  EXPECT_EQ(info(token_)["favorites_all"],
            static_cast<std::int64_t>(first["data"]["favorites_list"].size() + likes.size()));

  // A short page says whether more follow.
  auto small = get("/v1/member_favorites/favorites_list", {{"curpage", "1"}, {"limit", "2"}}, token_);
  EXPECT_TRUE(small["hasmore"].get<bool>());

  // A mall product leaves through the market's removal, a liked post through its like.
  ASSERT_EQ(postForm("/v1/member_favorites/favorites_del", {{"fav_id", "5003"}, {"items_id", "5003"}},
                     token_)["code"],
            0);
  for (const auto& f : page("1")["data"]["favorites_list"]) EXPECT_NE(f["fav_id"], "5003");
  // The id is taken from the list and sent back with liked set to 0, which removes the like; the
  // list is then one shorter.
  auto post = likes[0]["target_id"].get<std::string>();
  ASSERT_EQ(postForm("/v1/member_neighborhood_hub/toggle_like",
                     {{"target_type", "life"}, {"target_id", post}, {"liked", "0"}}, token_)["code"],
            0);
  auto after = get("/v1/member_neighborhood_hub/liked_list", {{"curpage", "1"}}, token_)["data"]["lists"];
  EXPECT_EQ(after.size(), likes.size() - 1);

  expectFailure(get("/v1/member_favorites/favorites_list", {{"scope", "other"}}, token_), 400);
  expectFailure(get("/v1/member_favorites/favorites_list", {}, ""), 401);
  // Removing something that is not a favourite is refused.
  expectFailure(postForm("/v1/member_favorites/favorites_del", {{"fav_id", "4999"}}, token_), 404);
}

}  // namespace
}  // namespace vorlane::dev::testing
