/*
 * Pins the policy text built from a service origin, once word for word and once by searching it
 * for a second origin.
 */
#include "core/csp.hpp"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(ContentSecurityPolicy, BuiltFromTheServiceOrigin) {
  EXPECT_EQ(contentSecurityPolicy("https://127.0.0.1:43117"),
            "default-src 'self'; connect-src 'self' https://127.0.0.1:43117 wss://127.0.0.1:43117; "
            "img-src 'self' https: data: blob:; media-src 'self' https: blob:; "
            "style-src 'self' 'unsafe-inline'; font-src 'self' data:");
}

// The input's trailing slash is dropped and the wss source is derived from the https one. Without
// script-src, browsers apply default-src 'self' to scripts.
TEST(ContentSecurityPolicy, FollowsAnotherOriginAndHasNoScriptSource) {
  const auto policy = contentSecurityPolicy("https://api.vorlane.example/");
  EXPECT_NE(policy.find("connect-src 'self' https://api.vorlane.example wss://api.vorlane.example;"),
            std::string::npos);
  EXPECT_EQ(policy.find("script-src"), std::string::npos);
  EXPECT_EQ(policy.find("127.0.0.1"), std::string::npos);
}

}  // namespace
}  // namespace vorlane
