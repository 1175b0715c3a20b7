/*
 * Checks what the host settles before its window opens, and the rule for where the page may
 * navigate afterwards. buildHostContext turns the options into window settings, origins, start
 * address and policy, or fails. runOnOwnStack runs work on a thread with a chosen stack size and
 * hands failures back as results. The navigation table compares addresses with the app origin.
 */
#include "core/host_context.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "core/origin.hpp"
#include "core/stack_thread.hpp"
#include "fixture_assets.hpp"

namespace vorlane {
namespace {

TEST(HostContext, BuildsTheMainWindowFromTheSettings) {
  auto context = buildHostContext(
      HostOptions{.serviceOrigin = "https://127.0.0.1:43117", .assets = testing::fixtureAssets()});
  ASSERT_TRUE(context.ok()) << context.error().message;
  const auto& c = context.value();
  EXPECT_EQ(c.window.label, "main");
  EXPECT_EQ(c.window.title, "Vorlane · 沃岚");
  EXPECT_EQ(c.window.width, 1360);
  EXPECT_EQ(c.window.height, 860);
  EXPECT_EQ(c.window.minWidth, 760);
  EXPECT_EQ(c.window.minHeight, 620);
  EXPECT_EQ(c.identity.identifier, "com.vorlane.desktop");
  EXPECT_EQ(c.appOrigin, "vorlane://app");
  EXPECT_EQ(c.startUrl, "vorlane://app/index.html");
  EXPECT_NE(c.contentSecurityPolicy.find("https://127.0.0.1:43117"), std::string::npos);
}

// An empty asset table is accepted here because the page comes from the server. The start address
// ends in a slash but the origin does not, since an origin has no path.
TEST(HostContext, DevPageComesFromTheViteServer) {
  auto context = buildHostContext(
      HostOptions{.serviceOrigin = "https://127.0.0.1:43117", .assets = {}, .devPage = true});
  ASSERT_TRUE(context.ok());
  EXPECT_EQ(context.value().startUrl, "http://localhost:1420/");
  EXPECT_EQ(context.value().appOrigin, "http://localhost:1420");
}

// Each call breaks one condition and keeps the other: first plain http with a good table, then a
// good origin with no page and devPage left off.
TEST(HostContext, RefusesAnOriginThatIsNotHttpsOrATableWithoutPage) {
  EXPECT_FALSE(buildHostContext(
                   HostOptions{.serviceOrigin = "http://127.0.0.1:43117", .assets = testing::fixtureAssets()})
                   .ok());
  EXPECT_FALSE(buildHostContext(HostOptions{.serviceOrigin = "https://127.0.0.1:43117", .assets = {}}).ok());
}

// The flag is captured by reference and read right after the call, so runOnOwnStack must not
// return before the work is done. An exception comes back as an error carrying its text, instead
// of ending the process as it would when it leaves a std::thread.
TEST(StackThread, RunsTheWorkAndReportsWhatItThrows) {
  bool ran = false;
  EXPECT_TRUE(runOnOwnStack(kContextStackBytes, [&ran] { ran = true; }).ok());
  EXPECT_TRUE(ran);
  auto failed = runOnOwnStack(kContextStackBytes, [] { throw std::runtime_error("context broke"); });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "context broke");
}

// 1 << 62 bytes is 4 EiB, more than a 64-bit process can map, so the thread cannot be created.
// That must come back as the fixed refusal text.
TEST(StackThread, AnImpossibleStackIsTheThreadRefusal) {
  auto failed = runOnOwnStack(std::size_t{1} << 62, [] {});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, kThreadRefusal);
}

struct NavigationCase {
  const char* url;
  bool allowed;
};

// Readable case names in test output instead of raw bytes.
void PrintTo(const NavigationCase& c, std::ostream* os) { *os << c.url; }

class NavigationTest : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(NavigationTest, StaysOnTheAppOrigin) {
  EXPECT_EQ(navigationAllowed(GetParam().url, "vorlane://app"), GetParam().allowed) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Table, NavigationTest,
                         ::testing::Values(NavigationCase{"vorlane://app/index.html", true},
                                           NavigationCase{"vorlane://app/index.html#/market", true},
                                           NavigationCase{"vorlane://app", true},
                                           NavigationCase{"about:blank", true},
                                           NavigationCase{"vorlane://app.evil/index.html", false},
                                           NavigationCase{"vorlane://x@app/index.html", false},
                                           NavigationCase{"https://127.0.0.1:43117/", false},
                                           NavigationCase{"https://evil.example/", false},
                                           NavigationCase{"file:///etc/passwd", false},
                                           NavigationCase{"data:text/html,hi", false},
                                           NavigationCase{"javascript:alert(1)", false}));

}  // namespace
}  // namespace vorlane
