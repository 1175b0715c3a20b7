#include "forward_rules.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorlane::services {
namespace {

constexpr std::string_view kOrigin = "https://127.0.0.1:43117";

// Only the methods a page of this app can mean go out; anything else is refused before a byte is
// sent, so a server never meets a method it would answer out of step.
TEST(ForwardRules, SendsOnlyTheMethodsAPageMeans) {
  struct Case {
    std::string method;
    bool sent;
  };
  const Case cases[] = {
      {"GET", true},    {"HEAD", true},     {"POST", true},      {"PUT", true},    {"PATCH", true},
      {"DELETE", true}, {"OPTIONS", true},  {"PROPFIND", false}, {"MKCOL", false}, {"LOCK", false},
      {"BREW", false},  {"CONNECT", false}, {"TRACE", false},    {"get", false},   {"Post", false},
      {"GETS", false},  {"GET ", false},    {"", false},         {"G\rET", false}, {"DELETE\n", false},
  };
  for (const auto& c : cases) {
    ForwardRequest request;
    request.method = c.method;
    request.url = std::string(kOrigin) + "/v1/used_home/index";
    const auto checked = checkForwardRequest(request, kOrigin);
    EXPECT_EQ(checked.ok(), c.sent) << ::testing::PrintToString(c.method);
    if (!checked.ok()) {
      EXPECT_FALSE(checked.error().message.empty());
    }
  }
}

TEST(ForwardRules, TheRefusalNamesTheMethod) {
  ForwardRequest request;
  request.method = "PROPFIND";
  request.url = std::string(kOrigin) + "/v1/used_home/index";
  const auto checked = checkForwardRequest(request, kOrigin);
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error().kind, ErrorKind::refused);
  EXPECT_EQ(checked.error().message, "the method PROPFIND may not be sent");
}

}  // namespace
}  // namespace vorlane::services
