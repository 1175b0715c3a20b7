// Account settings: notification switches, blocks and reports of one's own, feedback and the legal pages.
#include <set>

#include "service_fixture.hpp"

namespace vorlane::dev::testing {
namespace {

// Starts with no blocks but with reports in states 1, 2 and 3, so it is the outsider in the block
// test and the owner in the report test.
constexpr const char* kDemoPhone = "13800000001";
// Starts with two blocks on sellers; the block test counts down and up from that number.
constexpr const char* kBlockingPhone = "13800000005";

// The names serve both as form fields when saving and as keys of the settings object when reading,
// so one list drives both directions.
const std::vector<std::string> kSwitches = {"receive_message",  "push_chat",     "push_system",
                                            "push_interaction", "push_activity", "push_mall",
                                            "push_community"};

// The helpers hand back the whole reply, so a test can check a refusal as well as the data;
// sellerItems alone goes straight to its list. An empty token stands for a caller who is not
// signed in.
class SettingsContract : public ServiceTest {
 protected:
  json settings(const std::string& token) { return get("/v1/member_message_center/settings", {}, token); }

  // Gives every switch the same value in one form; a partial or mixed save has to be posted by
  // hand.
  json saveAll(const std::string& value, const std::string& token) {
    Fields fields;
    for (const auto& name : kSwitches) fields.push_back({name, value});
    return postForm("/v1/member_message_center/save_settings", fields, token);
  }

  // The locale goes out under both parameter names, so a test does not depend on which of them the
  // service reads.
  json blocks(const std::string& token, const std::string& locale = "zh-Hans") {
    return get("/v1/member_ugc_block/block_list", {{"state", "1"}, {"locale", locale}, {"lang", locale}},
               token);
  }

  json reports(const std::string& token, const std::string& locale = "zh-Hans") {
    return get("/v1/member_inform/inform_list", {{"locale", locale}, {"lang", locale}}, token);
  }

  // A reply without the list comes out as JSON null, which also counts as empty, so an empty
  // result proves little until another member is shown to get items.
  json sellerItems(std::int64_t seller, const std::string& token) {
    return get("/v1/used_home/items_list", {{"member_id", std::to_string(seller)}, {"limit", "100"}},
               token)["data"]["items_list"];
  }

  json feedback(const std::string& text, const std::string& token) {
    return postForm("/v1/member_feedback/feedback_add", {{"feedback", text}}, token);
  }
};

// State carries over from step to step: all on, then all off, then one switch on, and that mixed
// state is what the refused saves must leave alone.
TEST_F(SettingsContract, NotificationSwitchesComeBackAsSavedForTheirOwnerOnly) {
  auto token = signIn(kDemoPhone);
  auto other = signIn(kBlockingPhone);
  expectFailure(settings(""), 401);
  expectFailure(saveAll("0", ""), 401);

  // Never saved: everything on.
  for (const auto& name : kSwitches) EXPECT_EQ(settings(token)["data"]["settings"][name], 1) << name;

  // Starting from the default of 1, each round flips the stored value, so a save that did nothing
  // would show. Ending on 0 leaves a value that differs from the default for the partial save
  // below.
  for (const auto* value : {"0", "1", "0"}) {
    ASSERT_EQ(saveAll(value, token)["code"], 0);
    auto saved = settings(token)["data"]["settings"];
    for (const auto& name : kSwitches) EXPECT_EQ(saved[name], std::stoi(value)) << name << " " << value;
  }
  // This member has saved nothing and still reads 1 while the first one's switches are all 0;
  // settings shared between members would give 0 here.
  EXPECT_EQ(settings(other)["data"]["settings"]["receive_message"], 1);

  // A field left out keeps its value.
  ASSERT_EQ(postForm("/v1/member_message_center/save_settings", {{"push_chat", "1"}}, token)["code"], 0);
  // Kept as the reference for the comparison after the refused saves.
  auto mixed = settings(token)["data"]["settings"];
  EXPECT_EQ(mixed["push_chat"], 1);
  EXPECT_EQ(mixed["receive_message"], 0);

  // Hostile values change nothing.
  for (const auto& fields : std::vector<Fields>{{{"receive_message", "2"}},
                                                {{"receive_message", "-1"}},
                                                {{"receive_message", "yes"}},
                                                {{"push_mall", "1 OR 1=1"}},
                                                {}}) {
    // The last case has no fields at all: one known switch is enough for a save, none is an error
    // and not an empty success.
    expectFailure(postForm("/v1/member_message_center/save_settings", fields, token), 400);
  }
  // Compares the whole object, so a refused save that touched some other switch would show too.
  EXPECT_EQ(settings(token)["data"]["settings"], mixed);
}

// The list goes from two blocks to one and back to two, and each step builds on the one before.
TEST_F(SettingsContract, AMemberSeesAndReleasesOnlyTheirOwnBlocks) {
  auto token = signIn(kBlockingPhone);
  auto demo = signIn(kDemoPhone);
  expectFailure(blocks(""), 401);

  auto list = blocks(token)["data"]["block_list"];
  // Stops the test when the seed differs, because everything below works on the first entry.
  ASSERT_EQ(list.size(), 2u) << list;  // seeded
  EXPECT_TRUE(blocks(demo)["data"]["block_list"].empty());
  auto block = list[0];
  // Form fields are text, while the list gives the id as a number.
  auto id = std::to_string(block["block_id"].get<std::int64_t>());
  auto seller = block["target_author_id"].get<std::int64_t>();
  EXPECT_FALSE(block["target_author_name"].get<std::string>().empty());
  EXPECT_FALSE(block["target_content_title"].get<std::string>().empty());
  EXPECT_FALSE(block["created_at_text"].get<std::string>().empty());

  // The blocked seller's items are hidden from the blocking member only.
  EXPECT_TRUE(sellerItems(seller, token).empty());
  // Shows that the seller does have items, so the empty list above comes from the block and not
  // from an empty shop.
  EXPECT_FALSE(sellerItems(seller, demo).empty());

  // Another member cannot release it, nor learn that it exists.
  expectFailure(postForm("/v1/member_ugc_block/block_release", {{"block_id", id}}, demo), 404);
  expectFailure(postForm("/v1/member_ugc_block/block_release", {{"block_id", id}}, ""), 401);
  // Malformed ids get 400, while a well-formed id that is not the caller's gets 404. "1e3" is here
  // because a lenient number parser would take it as 1 or 1000.
  for (const auto* bad : {"", "abc", "-3", "0", "1e3"}) {
    expectFailure(postForm("/v1/member_ugc_block/block_release", {{"block_id", bad}}, token), 400);
  }
  // Had one of the refused releases worked after all, the count would have dropped below two.
  EXPECT_EQ(blocks(token)["data"]["block_list"].size(), list.size());

  auto released = postForm("/v1/member_ugc_block/block_release", {{"block_id", id}}, token);
  ASSERT_EQ(released["code"], 0) << released;
  EXPECT_EQ(blocks(token)["data"]["block_list"].size(), list.size() - 1);
  // Holds only as long as the other seeded block does not hide this same seller.
  EXPECT_FALSE(sellerItems(seller, token).empty());
  // Released once is gone.
  expectFailure(postForm("/v1/member_ugc_block/block_release", {{"block_id", id}}, token), 404);

  // A block made in the market shows in the list.
  auto item = sellerItems(seller, token)[0];
  // The item had to be read after the release, since this seller's list is empty for the member
  // while the block stands.
  auto added = postForm("/v1/member_ugc_block/block_add",
                        {{"action_type", "block"},
                         {"reason", "隐藏卖家内容"},
                         {"target_author_id", std::to_string(seller)},
                         {"content_type", "personal_used"},
                         {"content_id", std::to_string(item["items_id"].get<std::int64_t>())},
                         {"content_title", item["items_name"].get<std::string>()},
                         {"block_state", "1"}},
                        token);
  ASSERT_EQ(added["code"], 0) << added;
  auto again = blocks(token)["data"]["block_list"];
  // One block released and one added brings the count back to the seeded two; checked before the
  // first entry is read.
  ASSERT_EQ(again.size(), list.size());
  // The new block is expected at the front, so this also pins the order of the list: newest first.
  EXPECT_EQ(again[0]["target_author_id"], seller);
  EXPECT_EQ(again[0]["reason"], "隐藏卖家内容");
  EXPECT_EQ(again[0]["target_content_title"], item["items_name"]);
}

TEST_F(SettingsContract, AMemberSeesOnlyTheirOwnReportsWithTheModeratorsAnswer) {
  auto token = signIn(kDemoPhone);
  auto other = signIn(kBlockingPhone);
  expectFailure(reports(""), 401);

  auto list = reports(token)["data"]["inform_list"];
  ASSERT_FALSE(list.empty());
  // A set, so several reports in the same state do not disturb the comparison after the loop.
  std::set<std::int64_t> states;
  for (const auto& report : list) {
    states.insert(report["inform_state"].get<std::int64_t>());
    EXPECT_FALSE(report["inform_items_name"].get<std::string>().empty()) << report;
    EXPECT_FALSE(report["inform_datetime_text"].get<std::string>().empty()) << report;
    // Only handled reports carry an answer.
    EXPECT_EQ(report["inform_handle_message"].get<std::string>().empty(), report["inform_state"] == 1)
        << report;
  }
  // With all three states present, the check in the loop has covered both sides: no answer in
  // state 1, an answer in states 2 and 3.
  EXPECT_EQ(states, (std::set<std::int64_t>{1, 2, 3}));
  auto korean = reports(token, "ko")["data"]["inform_list"];
  for (const auto& report : korean) {
    if (report["inform_state"] != 2) continue;
    // Looks for one Korean word and not the full sentence, so the answer can be reworded without
    // breaking the test as long as that word stays.
    EXPECT_NE(report["inform_handle_message"].get<std::string>().find("신고"), std::string::npos) << report;
  }

  // A new report is the reporter's alone and starts in handling.
  auto item = get("/v1/used_home/items_list", {{"limit", "1"}})["data"]["items_list"][0];
  auto itemId = std::to_string(item["items_id"].get<std::int64_t>());
  auto added = postForm("/v1/member_inform/inform_add",
                        {{"action_type", "report"},
                         {"reason", "不当闲置商品"},
                         {"content_type", "personal_used"},
                         {"content_id", itemId},
                         {"content_title", item["items_name"].get<std::string>()}},
                        token);
  ASSERT_EQ(added["code"], 0) << added;
  auto mine = reports(token)["data"]["inform_list"];
  // One more than before, checked first because the lines below read the newest report from the
  // front.
  ASSERT_EQ(mine.size(), list.size() + 1);
  EXPECT_EQ(mine[0]["inform_id"], added["data"]["inform_id"]);
  EXPECT_EQ(mine[0]["inform_state"], 1);
  EXPECT_EQ(mine[0]["inform_subject_content"], "不当闲置商品");
  EXPECT_EQ(mine[0]["inform_items_name"], item["items_name"]);
  // The other member may have reports of their own, so the list need not be empty; it just must
  // not hold the new id.
  for (const auto& report : reports(other)["data"]["inform_list"]) {
    EXPECT_NE(report["inform_id"], added["data"]["inform_id"]);
  }
}

TEST_F(SettingsContract, TheMarketsOwnReasonsReadInTheReadersLanguage) {
  auto blocking = signIn(kBlockingPhone);
  auto demo = signIn(kDemoPhone);
  // A block sent from the Korean page, and a report in the member's own words.
  auto seller = blocks(blocking)["data"]["block_list"][0]["target_author_id"].get<std::int64_t>();
  // The demo member has no seeded block, so this Korean reason is the one that must later read as
  // Chinese under zh-Hans.
  ASSERT_EQ(postForm("/v1/member_ugc_block/block_add",
                     {{"reason", "판매자 콘텐츠 숨김"},
                      {"target_author_id", std::to_string(seller)},
                      {"content_type", "personal_used"},
                      {"content_id", "1001"},
                      {"block_state", "1"}},
                     demo)["code"],
            0);
  // This reason is free text, so it must come back unchanged in both languages.
  ASSERT_EQ(postForm("/v1/member_inform/inform_add",
                     {{"reason", "卖家不回消息"}, {"content_type", "personal_used"}, {"content_id", "1001"}},
                     demo)["code"],
            0);

  // What the stock block reason and the stock report reason should read as in one locale.
  struct Case {
    std::string locale;
    std::string block;
    std::string report;
  };
  for (const auto& c : {Case{"zh-Hans", "隐藏卖家内容", "不当闲置商品"},
                        Case{"ko", "판매자 콘텐츠 숨김", "부적절한 중고 상품"}}) {
    SCOPED_TRACE(c.locale);
    // One member's blocks come from the seed and the other's from the Korean page; both must give
    // the same text in the reader's locale.
    for (const auto* token : {&blocking, &demo}) {
      auto list = blocks(*token, c.locale)["data"]["block_list"];
      ASSERT_FALSE(list.empty());
      for (const auto& block : list) EXPECT_EQ(block["reason"], c.block) << block;
    }
    auto list = reports(demo, c.locale)["data"]["inform_list"];
    // Needs at least two entries: the first is the member's own wording, and without a second the
    // loop below would check nothing.
    ASSERT_GT(list.size(), 1u);
    EXPECT_EQ(list[0]["inform_subject_content"], "卖家不回消息") << "written by the member";
    for (std::size_t i = 1; i < list.size(); ++i) EXPECT_EQ(list[i]["inform_subject_content"], c.report);
  }
}

TEST_F(SettingsContract, FeedbackIsTrimmedTextOfAtMostThreeThousandCharacters) {
  auto token = signIn(kDemoPhone);
  expectFailure(feedback("希望增加夜间模式", ""), 401);

  std::string longest;
  // Each of these characters takes three bytes in UTF-8, so the text is 3000 characters but 9000
  // bytes; a limit counted in bytes would refuse it.
  for (int i = 0; i < 3000; ++i) longest += "字";
  struct Case {
    std::string text;
    int code;
  };
  // Padding around real text is accepted, blanks alone count as empty, and 3001 characters is one
  // too many.
  for (const auto& [text, code] : std::vector<Case>{
           {"  希望增加夜间模式  ", 0}, {longest, 0}, {"   ", 400}, {"", 400}, {longest + "字", 400}}) {
    auto reply = feedback(text, token);
    if (code == 0) {
      EXPECT_EQ(reply["code"], 0) << reply;
      EXPECT_TRUE(reply["data"]["feedback_id"].is_number()) << reply;
    } else {
      expectFailure(reply, code);
    }
  }
}

TEST_F(SettingsContract, LegalDocumentsAreServedInTheAskedLanguage) {
  struct Case {
    std::string path;
    int status;
    std::string text;
  };
  for (const auto& [path, status, text] :
       std::vector<Case>{{"/v1/document/service?format=html&lang=zh", 200, "沃岚服务协议"},
                         {"/v1/document/service?format=html&lang=ko", 200, "보란 서비스 이용약관"},
                         {"/v1/document/privacy?format=html&lang=zh", 200, "沃岚隐私政策"},
                         {"/v1/document/privacy?format=html&lang=ko", 200, "개인정보 처리방침"},
                         {"/v1/document/secrets?format=html&lang=zh", 404, "文档不存在"}}) {
    // Uses the HTTP client directly because these replies are pages, not the JSON the helpers
    // return.
    auto res = client()->Get(path.c_str());
    // No reply at all makes the result false, and reading its status would then be invalid, so the
    // case has to stop here.
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, status) << path;
    // The title in the body is what tells the languages apart; the status is the same for both.
    EXPECT_NE(res->body.find(text), std::string::npos) << path << ": " << res->body;
    if (status == 200) {
      // A search and not an equality, so a charset may follow the type.
      EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vorlane::dev::testing
