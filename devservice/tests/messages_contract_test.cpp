// member_message_center and member_chat: membership, since_m_id, unread counts and mark_read,
// and the dev endpoints that play the other member.
#include "service_fixture.hpp"

namespace vorlane::dev::testing {
namespace {

// Drives the chat and message-center endpoints over HTTP as three signed-in members, with the dev
// endpoints standing in for the other side. send and pull fill in the peer fields and hand on to
// chat, while count reads one category of the summary. Message ids and conversation keys returned
// by one call feed the next, so the order of calls within a test matters.
class MessagesContract : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // A token names the caller, but peers are passed as bare member numbers, so each token must
    // keep matching its number or the tests would address the wrong member.
    buyer = signIn("13800000001");   // member 1
    seller = signIn("13800000002");  // member 2
    other = signIn("13800000004");   // member 4
  }

  json chat(const std::string& action, json params, const std::string& token) {
    return postJson("/v1/member_chat/" + action, params, token);
  }

  // extra is taken by value and the peer and text are written last, so they win over the same keys
  // in extra.
  json send(const std::string& token, std::int64_t peer, const std::string& text,
            json extra = json::object()) {
    extra["peer_member_id"] = peer;
    extra["message"] = text;
    return chat("send_support_message", extra, token);
  }

  // Not a neutral read: pulling also clears the caller's unread messages from that peer, so take
  // any count that should include them first.
  json pull(const std::string& token, std::int64_t peer, std::int64_t since, json extra = json::object()) {
    extra["peer_member_id"] = peer;
    extra["since_m_id"] = since;
    // A since of 0 loads from the start and asks for up to 160 messages; a later since asks for up
    // to 100 newer ones.
    extra["limit"] = since > 0 ? 100 : 160;
    return chat("pull_support_messages", extra, token);
  }

  // A failed reply or an unknown category leaves null here, and get throws on null, so the test
  // fails instead of comparing against a false zero.
  std::int64_t count(const std::string& token, const std::string& category) {
    auto reply = get("/v1/member_message_center/summary", {}, token);
    return reply["data"]["categories"][category]["count"].get<std::int64_t>();
  }

  std::int64_t devSend(std::int64_t from, std::int64_t to, const std::string& text) {
    // The sender goes as a string and the recipient as a number, so each call also checks that the
    // endpoint takes ids in both forms.
    auto [status, body] =
        dev("POST", "/dev/chat/send",
            {{"from_member_id", std::to_string(from)}, {"to_member_id", to}, {"message", text}});
    EXPECT_EQ(status, 200) << body;
    // Falls back to 0 when the reply has no m_id. EXPECT does not stop the test, but a 0 then
    // breaks the caller's checks that ids grow.
    return body.value("m_id", std::int64_t{0});
  }

  std::string buyer, seller, other;
};

TEST_F(MessagesContract, MessagesGetGrowingIdsAndSinceHonoursThem) {
  // Members 1 and 4 have no conversation of their own in the seed.
  auto first = send(buyer, 4, "  你好  ");
  ASSERT_EQ(first["code"], 0) << first;
  EXPECT_EQ(first["data"]["sent"], 1);
  auto key = first["data"]["conversation_key"].get<std::string>();
  ASSERT_FALSE(key.empty());
  auto m1 = first["data"]["m_id"].get<std::int64_t>();
  // The reply comes through the dev endpoint, yet its id must fall between the two sent through
  // the app's endpoint, so both draw on one growing sequence.
  auto m2 = devSend(4, 1, "在的");
  auto second = send(buyer, 4, "好的", {{"conversation_key", key}});
  auto m3 = second["data"]["m_id"].get<std::int64_t>();
  EXPECT_LT(m1, m2);
  EXPECT_LT(m2, m3);
  EXPECT_EQ(second["data"]["conversation_key"], key);

  auto full = pull(buyer, 4, 0)["data"];
  ASSERT_EQ(full["messages"].size(), 3u);
  EXPECT_EQ(full["messages"][0]["message"], "你好");  // stored trimmed
  EXPECT_EQ(full["messages"][0]["is_self"], 1);
  EXPECT_EQ(full["messages"][1]["is_self"], 0);
  EXPECT_EQ(full["last_m_id"], m3);

  // since_m_id is exclusive: asking from m1 gives m2 and m3 but not m1 itself, so a client can
  // pass the last id it holds without getting duplicates.
  auto later = pull(buyer, 4, m1, {{"conversation_key", key}})["data"];
  ASSERT_EQ(later["messages"].size(), 2u);
  EXPECT_EQ(later["messages"][0]["m_id"], m2);
  EXPECT_EQ(later["messages"][1]["m_id"], m3);

  // With nothing newer than m3 the reply repeats m3 as last_m_id; a 0 here would make a polling
  // client load everything again.
  auto nothing = pull(buyer, 4, m3)["data"];
  EXPECT_TRUE(nothing["messages"].empty());
  EXPECT_EQ(nothing["last_m_id"], m3);  // never goes back
}

TEST_F(MessagesContract, OnlyMembersOfAConversationPullOrSendInIt) {
  auto key = send(buyer, 2, "hello")["data"]["conversation_key"].get<std::string>();
  // A third member naming the key, with either member as peer, is refused.
  expectFailure(pull(other, 2, 0, {{"conversation_key", key}}), 403);
  // Member 4 is in neither seat of this conversation, so naming its real members as peer must not
  // help.
  expectFailure(pull(other, 1, 0, {{"conversation_key", key}}), 403);
  expectFailure(send(other, 2, "let me in", {{"conversation_key", key}}), 403);
  // A member naming their own conversation with the wrong peer is refused too.
  expectFailure(pull(buyer, 4, 0, {{"conversation_key", key}}), 400);
  // Without a key, the third member only sees their own (empty) conversation with member 2.
  EXPECT_TRUE(pull(other, 2, 0)["data"]["messages"].empty());
  // No session, no chat.
  expectFailure(pull("", 2, 0), 401);
  // buyer is member 1, so this is a message to oneself, refused as bad input even with a valid
  // session.
  expectFailure(chat("send_support_message", {{"peer_member_id", 1}, {"message", "me"}}, buyer), 400);
}

TEST_F(MessagesContract, EmptyOrOverLongMessagesAreRefusedAndMarkupIsKeptAsText) {
  expectFailure(send(buyer, 2, "   "), 400);
  // The limit counts characters, not bytes: 2001 ASCII letters are refused, while the 2000
  // three-byte characters below, 6000 bytes in UTF-8, are accepted.
  expectFailure(send(buyer, 2, std::string(2001, 'a')), 400);
  std::string longest;
  for (int i = 0; i < 2000; ++i) longest += "字";
  EXPECT_EQ(send(buyer, 2, longest)["code"], 0);
  EXPECT_EQ(send(buyer, 2, "<img src=x onerror=alert(1)>hi")["code"], 0);
  auto messages = pull(buyer, 2, 0)["data"]["messages"];
  // Markup comes back unchanged, so whatever displays a message has to treat it as plain text. The
  // newest message is last in the list.
  EXPECT_EQ(messages.back()["message"], "<img src=x onerror=alert(1)>hi");
}

TEST_F(MessagesContract, MessagesOfOnlyControlCharactersAreBlank) {
  using namespace std::string_literals;
  ASSERT_EQ(send(buyer, 2, "hello")["code"], 0);
  auto before = pull(buyer, 2, 0)["data"]["messages"].size();
  // The s suffix keeps embedded zero bytes; a plain literal would end at the first one. The last
  // sample is U+0085 and U+009F in UTF-8, control characters outside ASCII.
  for (const auto& text : {"\0"s, "\0\0\0\x01"s, " \x1b\x7f\t\0 "s, "\xc2\x85\xc2\x9f"s}) {
    SCOPED_TRACE(::testing::PrintToString(text));
    expectFailure(send(buyer, 2, text), 400);
  }
  // A refused send must store nothing, so the size has to equal the one taken before the loop.
  EXPECT_EQ(pull(buyer, 2, 0)["data"]["messages"].size(), before);
  // Control characters at the ends are dropped like spaces, leaving "hi", so a message is refused
  // only when nothing remains.
  ASSERT_EQ(send(buyer, 2, "\0hi\x01"s)["code"], 0);
  EXPECT_EQ(pull(buyer, 2, 0)["data"]["messages"].back()["message"], "hi");
}

TEST_F(MessagesContract, UnreadCountsFollowMessagesAndMarkRead) {
  // Counts are compared with these starting values because the seed may already hold unread
  // entries.
  auto chatBefore = count(buyer, "interaction");
  auto senderBefore = count(seller, "interaction");
  devSend(2, 1, "one");
  devSend(2, 1, "two");
  EXPECT_EQ(count(buyer, "interaction"), chatBefore + 2);
  EXPECT_EQ(count(seller, "interaction"), senderBefore);  // the sender gains nothing

  auto list = get("/v1/member_message_center/chat_conversations", {{"limit", "60"}}, buyer)["data"]["items"];
  ASSERT_FALSE(list.empty());
  // The latest conversation comes first. Member ids are strings in this list, while unread_count
  // is a number.
  EXPECT_EQ(list[0]["member_id"], "2");
  EXPECT_EQ(list[0]["last_message"], "two");
  EXPECT_EQ(list[0]["unread_count"], 2);
  EXPECT_FALSE(list[0]["conversation_key"].get<std::string>().empty());

  // Pulling reads them.
  pull(buyer, 2, 0);
  // Back to the starting value, not to zero: the pull clears the two messages from member 2 and
  // leaves other unread entries alone.
  EXPECT_EQ(count(buyer, "interaction"), chatBefore);

  // A posted notice counts until its category is marked read, for its member only.
  auto systemBefore = count(buyer, "system");
  auto [status, posted] =
      dev("POST", "/dev/notices",
          {{"member_id", "1"}, {"category", "system"}, {"title", "维护通知"}, {"preview", "今晚"}});
  ASSERT_EQ(status, 200) << posted;
  EXPECT_EQ(count(buyer, "system"), systemBefore + 1);
  auto page = get("/v1/member_message_center/items", {{"type", "system"}, {"page", "1"}, {"page_size", "30"}},
                  buyer)["data"]["items"];
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(page[0]["title"], "维护通知");
  EXPECT_EQ(page[0]["unread"], 1);
  EXPECT_EQ(postForm("/v1/member_message_center/mark_read", {{"type", "system"}}, buyer)["code"], 0);
  // Marking read clears the whole category, including what was unread before the test, hence 0 and
  // not systemBefore.
  EXPECT_EQ(count(buyer, "system"), 0);
  EXPECT_GT(count(seller, "system"), 0);

  expectFailure(postForm("/v1/member_message_center/mark_read", {{"type", "nonsense"}}, buyer), 400);
  expectFailure(get("/v1/member_message_center/summary"), 401);
}

TEST_F(MessagesContract, NoticesInEveryCategoryAndLanguagePageByPageSize) {
  for (const char* type : {"system", "interaction", "activity", "mall", "community"}) {
    auto zh = get("/v1/member_message_center/items", {{"type", type}, {"locale", "zh-Hans"}},
                  buyer)["data"]["items"];
    auto ko =
        get("/v1/member_message_center/items", {{"type", type}, {"locale", "ko"}}, buyer)["data"]["items"];
    ASSERT_FALSE(zh.empty()) << type;
    // Both languages must list the same notices with different titles, so a missing translation
    // shows up as an equal title.
    ASSERT_EQ(zh.size(), ko.size()) << type;
    EXPECT_NE(zh[0]["title"], ko[0]["title"]) << type;
  }
  // The loop above found at least one mall notice, so four more make five or more: a full first
  // page of three and a second page that is not empty.
  for (int i = 0; i < 4; ++i) {
    dev("POST", "/dev/notices", {{"member_id", 1}, {"category", "mall"}, {"title", "t" + std::to_string(i)}});
  }
  auto first =
      get("/v1/member_message_center/items", {{"type", "mall"}, {"page", "1"}, {"page_size", "3"}}, buyer);
  auto second =
      get("/v1/member_message_center/items", {{"type", "mall"}, {"page", "2"}, {"page_size", "3"}}, buyer);
  ASSERT_EQ(first["data"]["items"].size(), 3u);
  // hasmore sits beside data at the top of the reply, not inside it.
  EXPECT_EQ(first["hasmore"], true);
  EXPECT_NE(first["data"]["items"][0]["id"], second["data"]["items"][0]["id"]);
}

TEST_F(MessagesContract, PrepareTradeChatFindsTheSellerAndOneConversationPerItem) {
  auto item = get("/v1/used_home/items_list",
                  {{"limit", "1"}, {"sale_scene", "personal_used"}})["data"]["items_list"][0];
  auto itemId = item["items_id"].get<std::int64_t>();
  auto sellerId = item["member_id"].get<std::int64_t>();
  // The caller must not be the seller. If member 1 owns the listed item, member 4 asks about it
  // instead.
  auto me = sellerId == 1 ? other : buyer;
  auto prepared =
      chat("prepare_trade_chat", {{"items_id", itemId}, {"items_commonid", 0}, {"sale_scene", ""}}, me);
  ASSERT_EQ(prepared["code"], 0) << prepared;
  EXPECT_EQ(prepared["data"]["seller_member_id"], std::to_string(sellerId));
  EXPECT_FALSE(prepared["data"]["seller_member_name"].get<std::string>().empty());
  auto key = prepared["data"]["conversation_key"].get<std::string>();
  // Leaving out items_commonid and sale_scene must give the same conversation as sending them as 0
  // and empty.
  auto again = chat("prepare_trade_chat", {{"items_id", itemId}}, me);
  EXPECT_EQ(again["data"]["conversation_key"], key);
  // A send naming the item without the key lands in the same conversation.
  auto sent = send(me, sellerId, "还在吗", {{"items_id", itemId}, {"sale_scene", "personal_used"}});
  EXPECT_EQ(sent["data"]["conversation_key"], key);
  auto conversations = get("/v1/member_message_center/chat_conversations", {}, me)["data"]["items"];
  ASSERT_FALSE(conversations.empty());
  // The send just made puts this conversation first, and it carries its item, with the id as a
  // string.
  EXPECT_EQ(conversations[0]["item"]["items_id"], std::to_string(itemId));
  expectFailure(chat("prepare_trade_chat", {{"items_id", 99999999}}, me), 404);
  EXPECT_EQ(chat("active_conversation",
                 {{"peer_member_id", sellerId}, {"conversation_key", key}, {"active", 1}}, me)["code"],
            0);
}

TEST_F(MessagesContract, DevEndpointsRefuseBadInput) {
  EXPECT_EQ(
      dev("POST", "/dev/chat/send", {{"from_member_id", 1}, {"to_member_id", 1}, {"message", "x"}}).first,
      400);
  EXPECT_EQ(
      dev("POST", "/dev/chat/send", {{"from_member_id", 9999}, {"to_member_id", 1}, {"message", "x"}}).first,
      404);
  EXPECT_EQ(dev("POST", "/dev/notices", {{"member_id", 1}, {"category", "spam"}, {"title", "x"}}).first, 400);
  // The body is valid JSON but an array, not an object, and is refused as bad input.
  EXPECT_EQ(dev("POST", "/dev/notices", json::array()).first, 400);
  // A page of another site, or a body that is not JSON, changes nothing.
  for (const char* path : {"/dev/chat/send", "/dev/notices", "/dev/orders/advance"}) {
    // The body is declared as JSON, so the foreign Origin alone must cause the 403; the next post
    // has no Origin and fails on its content type.
    auto foreign = client()->Post(path, httplib::Headers{{"Origin", "https://example.com"}},
                                  R"({"member_id":"1"})", "application/json");
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403) << path;
    auto plain = client()->Post(path, R"({"member_id":"1"})", "text/plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 415) << path;
  }
  auto [status, list] = dev("GET", "/dev/chat/conversations?member_id=1");
  EXPECT_EQ(status, 200);
  EXPECT_FALSE(list["items"].empty());  // seeded
}

}  // namespace
}  // namespace vorlane::dev::testing
