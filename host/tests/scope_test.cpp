#include "core/scope.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace vorlane {
namespace {

struct ScopeCase {
  const char* origin;
  const char* url;
  bool allowed;
};

// Readable case names in test output instead of raw bytes.
void PrintTo(const ScopeCase& c, std::ostream* os) { *os << c.url; }

class ScopeTest : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(ScopeTest, DecidesByExactOrigin) {
  const auto& c = GetParam();
  EXPECT_EQ(urlInScope(c.origin, c.url), c.allowed) << c.origin << " vs " << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScopeTest,
    ::testing::Values(
        ScopeCase{"https://127.0.0.1:43117", "https://127.0.0.1:43117/v1/used_home/list", true},
        ScopeCase{"https://127.0.0.1:43117", "https://127.0.0.1:43117", true},
        ScopeCase{"https://127.0.0.1:43117", "https://127.0.0.1:43117?x=1#f", true},
        ScopeCase{"https://127.0.0.1:43117", "HTTPS://127.0.0.1:43117/v1", true},
        ScopeCase{"https://127.0.0.1:43117", "http://127.0.0.1:43117/v1", false},
        ScopeCase{"https://127.0.0.1:43117", "https://127.0.0.1:43118/v1", false},
        ScopeCase{"https://127.0.0.1:43117", "https://127.0.0.1/v1", false},
        ScopeCase{"https://127.0.0.1:43117", "https://localhost:43117/v1", false},
        ScopeCase{"https://127.0.0.1:43117", "https://user@127.0.0.1:43117/v1", false},
        ScopeCase{"https://127.0.0.1:43117", "https://127.0.0.1:43117@evil.example/v1", false},
        ScopeCase{"https://127.0.0.1:43117", "wss://127.0.0.1:43117/v1", false},
        ScopeCase{"https://127.0.0.1:43117", "/v1/relative", false},
        ScopeCase{"https://127.0.0.1:43117", "", false},
        ScopeCase{"https://api.vorlane.example", "https://api.vorlane.example/v1", true},
        ScopeCase{"https://api.vorlane.example", "https://API.Vorlane.Example:443/v1", true},
        ScopeCase{"https://api.vorlane.example:443", "https://api.vorlane.example/v1", true},
        ScopeCase{"https://api.vorlane.example", "https://api.vorlane.example:8443/v1", false},
        ScopeCase{"https://api.vorlane.example", "https://api.vorlane.example.evil.test/v1", false},
        ScopeCase{"https://api.vorlane.example", "https://api.vorlane.examplex/v1", false},
        ScopeCase{"https://api.vorlane.example", "https://evil.test/api.vorlane.example/v1", false},
        ScopeCase{"https://api.vorlane.example", "https://api.vorlane.example./v1", false},
        ScopeCase{"https://api.vorlane.example", "https://api.vorlane.example\\@evil.test/", false},
        ScopeCase{"https://api.vorlane.example", "https://api.vorlane.example:/v1", false},
        ScopeCase{"https://api.vorlane.example", "https://api.vorlane.example:99999/v1", false},
        ScopeCase{"http://api.vorlane.example", "http://api.vorlane.example/v1", false},
        ScopeCase{"https://[::1]:43117", "https://[::1]:43117/v1", true},
        ScopeCase{"https://[::1]:43117", "https://[::2]:43117/v1", false}));

}  // namespace
}  // namespace vorlane
