// Pure rules: form text decoding and the phone normaliser.
#include <gtest/gtest.h>

#include "auth/members.hpp"
#include "infra/api_request.hpp"

namespace vorlane::dev {
namespace {

TEST(ParseUrlEncoded, DecodesNamesAndValues) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(parseUrlEncoded("ra=1&key=&phone=%2B86+138"),
            (Pairs{{"ra", "1"}, {"key", ""}, {"phone", "+86 138"}}));
  EXPECT_EQ(parseUrlEncoded("a&&=x&b=%E5%BB%B6%zz"), (Pairs{{"a", ""}, {"b", "延%zz"}}));
  EXPECT_EQ(parseUrlEncoded("x=%4"), (Pairs{{"x", "%4"}}));
  EXPECT_TRUE(parseUrlEncoded("").empty());
}

struct PhoneCase {
  std::string input;
  std::string expected;
};

class NormalisePhone : public ::testing::TestWithParam<PhoneCase> {};

TEST_P(NormalisePhone, KeepsOnlyValidMainlandNumbers) {
  EXPECT_EQ(normalisePhone(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalisePhone,
                         ::testing::Values(PhoneCase{"13800000001", "13800000001"},
                                           PhoneCase{"+86 138-0000-0001", "13800000001"},
                                           PhoneCase{"8613800000001", "13800000001"},
                                           PhoneCase{"12800000001", ""}, PhoneCase{"1380000000", ""},
                                           PhoneCase{"23800000001", ""}, PhoneCase{"", ""},
                                           PhoneCase{"138000000012", ""}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace vorlane::dev
