// The handle table both forwarders keep their exchanges in.
#include "handle_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../../core/body_paths.hpp"

namespace vorlane::services {
namespace {

// An exchange reduced to the handles field alone. Tests compare the shared pointers themselves, so
// a lookup must return the very object that was added, not an equal copy.
struct Entry {
  ExchangeHandles handles;
};

using Table = HandleTable<Entry>;

// Two exchanges are registered so that releasing one can be seen to leave the other reachable.
TEST(HandleTableTest, RequestAndBodyHandlesFindTheirExchangeUntilReleased) {
  Table table;
  auto first = std::make_shared<Entry>();
  auto second = std::make_shared<Entry>();
  const auto rid = table.addRequest(first);
  const auto otherRid = table.addRequest(second);
  const auto bodyRid = table.addBody(first);
  // Zero must not come back as an id. Request and body ids must also differ from each other,
  // although they are looked up through separate calls.
  EXPECT_NE(rid, 0u);
  EXPECT_NE(rid, otherRid);
  EXPECT_NE(bodyRid, rid);
  EXPECT_NE(bodyRid, otherRid);
  EXPECT_EQ(table.request(rid), first);
  EXPECT_EQ(table.body(bodyRid), first);
  // A request handle is no body handle, and the other way round.
  EXPECT_EQ(table.body(rid), nullptr);
  EXPECT_EQ(table.request(bodyRid), nullptr);

  // release takes the exchange rather than an id, and one call drops both its request and its body
  // handle.
  table.release(*first);
  EXPECT_EQ(table.request(rid), nullptr);
  EXPECT_EQ(table.body(bodyRid), nullptr);
  EXPECT_EQ(table.request(otherRid), second);
  table.release(*first);  // twice is harmless
  EXPECT_EQ(table.request(otherRid), second);
}

TEST(HandleTableTest, TokensAreUnguessableSingleUseAndOfOneKind) {
  Table table;
  auto entry = std::make_shared<Entry>();
  table.addRequest(entry);
  const std::string upload = table.addToken(entry, TokenKind::upload);
  const std::string reply = table.addToken(entry, TokenKind::reply);
  for (const auto& token : {upload, reply}) {
    // The form the shell's paths accept: 32 lower-case hex digits.
    EXPECT_TRUE(bodyPathToken(std::string(kBodyPathPrefix) + token).has_value()) << token;
  }
  EXPECT_NE(upload, reply);
  // The kind has to match as well as the text: a reply token presented as an upload finds nothing.
  EXPECT_EQ(table.takeToken(reply, TokenKind::upload), nullptr);
  EXPECT_EQ(table.takeToken(upload, TokenKind::upload), entry);
  EXPECT_EQ(table.takeToken(upload, TokenKind::upload), nullptr);  // used
  EXPECT_EQ(table.takeToken("", TokenKind::reply), nullptr);
  // Dropping the first digit and appending a 0 keeps the length at 32 hex digits, so this reaches
  // the lookup as a well-formed but unknown token.
  EXPECT_EQ(table.takeToken(reply.substr(1) + "0", TokenKind::reply), nullptr);

  // Released with its exchange, even when never used.
  table.release(*entry);
  EXPECT_EQ(table.takeToken(reply, TokenKind::reply), nullptr);
  EXPECT_TRUE(table.empty());

  // A set keeps one copy of equal strings, so a single repeated token would leave fewer than 1000
  // members.
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    auto other = std::make_shared<Entry>();
    table.addRequest(other);
    seen.insert(table.addToken(other, TokenKind::reply));
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(HandleTableTest, ATokenOfAnExchangeThatIsGoneFindsNothing) {
  Table table;
  std::string token;
  {
    // No request or body handle is added here, so the local pointer is the owner. The token must
    // not keep the exchange alive once this block ends.
    auto entry = std::make_shared<Entry>();
    token = table.addToken(entry, TokenKind::reply);
  }
  EXPECT_EQ(table.takeToken(token, TokenKind::reply), nullptr);
}

TEST(HandleTableTest, DrainHandsOverEveryExchangeOnce) {
  Table table;
  auto requestOnly = std::make_shared<Entry>();
  auto both = std::make_shared<Entry>();
  auto bodyOnly = std::make_shared<Entry>();
  table.addRequest(requestOnly);
  table.addRequest(both);
  table.addBody(both);
  table.addRequest(bodyOnly);
  table.addBody(bodyOnly);
  table.addToken(bodyOnly, TokenKind::reply);
  // This removes the request, body and token entries together. The addBody that follows leaves
  // bodyOnly reachable through a body handle alone, so drain cannot rely on request handles to
  // find everything.
  table.release(*bodyOnly);
  table.addBody(bodyOnly);  // its body outlives the request handle

  const auto all = table.drain();
  EXPECT_EQ(std::set(all.begin(), all.end()),
            (std::set<std::shared_ptr<Entry>>{requestOnly, both, bodyOnly}));
  // The set comparison above hides duplicates. Since `both` sits under two handles, only the size
  // shows that it was handed over once.
  EXPECT_EQ(all.size(), 3u);
  EXPECT_TRUE(table.empty());
}

TEST(BodyPathTest, OnlyAWellFormedTokenUnderThePrefixIsABodyPath) {
  const std::string token(32, 'a');
  // The result is the token with the prefix removed, not the whole path.
  EXPECT_EQ(bodyPathToken("/.forward/" + token), token);
  for (const std::string& path : {
           // The token cases miss by one step each: no digits, 31 digits, 33 digits, a letter
           // outside hex, an upper-case hex digit, and a trailing slash. The others break the
           // prefix.
           std::string("/.forward/"),
           "/.forward/" + token.substr(1),
           "/.forward/" + token + "0",
           "/.forward/" + std::string(31, 'a') + "G",
           "/.forward/" + std::string(31, 'a') + "A",
           "/.forward/" + token + "/",
           "/.forward/../" + token,
           "/forward/" + token,
           std::string("/index.html"),
       }) {
    EXPECT_FALSE(bodyPathToken(path).has_value()) << path;
  }
}

}  // namespace
}  // namespace vorlane::services
