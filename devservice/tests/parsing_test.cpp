// Pure rules: form text decoding, numbers in forms, chat message text and the phone normaliser.
#include <gtest/gtest.h>

#include "auth/members.hpp"
#include "infra/api_request.hpp"
#include "messages/chat.hpp"

namespace vorlane::dev {
namespace {

TEST(ParseUrlEncoded, DecodesNamesAndValues) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // The expected list is compared in order, so pairs must come back as sent. An escaped %2B turns
  // into a plus sign while a bare + turns into a space, which makes "%2B86+138" into "+86 138".
  EXPECT_EQ(parseUrlEncoded("ra=1&key=&phone=%2B86+138"),
            (Pairs{{"ra", "1"}, {"key", ""}, {"phone", "+86 138"}}));
  // A name without "=" gets an empty value. The empty piece between the two "&" and the nameless
  // "=x" are both dropped. The three escapes E5 BB B6 join into one character, and %zz stays as
  // text because zz is not hexadecimal.
  EXPECT_EQ(parseUrlEncoded("a&&=x&b=%E5%BB%B6%zz"), (Pairs{{"a", ""}, {"b", "延%zz"}}));
  // An escape cut off by the end of the text is kept literally.
  EXPECT_EQ(parseUrlEncoded("x=%4"), (Pairs{{"x", "%4"}}));
  EXPECT_TRUE(parseUrlEncoded("").empty());
}

TEST(ParseDecimal, ReadsPlainDecimalNotationOnly) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  // Hexadecimal, exponent, inf and nan forms are ones the C library's strtod would take, so they
  // must be refused explicitly. Outer spaces are dropped, as in " 0.5 ", but the inner space of "1
  // 000" refuses the whole text.
  const std::vector<Case> cases = {
      {"16", 16},
      {"12.50", 12.5},
      {" 0.5 ", 0.5},
      {".5", 0.5},
      {"7.", 7},
      {"0x10", std::nullopt},
      {"0X1p4", std::nullopt},
      {"1e3", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1.2.3", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {"1 000", std::nullopt},
      {"１２", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(parseDecimal(c.text), c.value);
  }
}

TEST(TextFieldChecks, WellFormedUtf8AndNoNulInsideTheText) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    bool utf8;
    bool innerNul;
  };
  // The s suffix builds the string with its full length; a plain literal would end at the first
  // NUL. "\x80" and "abc" are separate literals because a, b and c are hexadecimal digits and
  // would be read as part of the escape.
  const std::vector<Case> cases = {
      {"", true, false},
      {"plain", true, false},
      {"延吉 김서연 😀", true, false},
      {"\xc2\xa0", true, false},          // no-break space
      {"\xf4\x8f\xbf\xbf", true, false},  // U+10FFFF, the last code point
      {"\xff\xfe", false, false},         // never in UTF-8
      {"caf\xe9", false, false},          // Latin-1
      {"\xe5\xbb", false, false},         // cut short
      {"\x80"
       "abc",
       false, false},                      // stray continuation byte
      {"\xc0\xaf", false, false},          // overlong "/"
      {"\xe0\x80\xaf", false, false},      // overlong "/"
      {"\xed\xa0\x80", false, false},      // a surrogate
      {"\xf4\x90\x80\x80", false, false},  // past U+10FFFF
      {"a\0b"s, true, true},
      {"地址\0 1 号"s, true, true},
      {"\0hi\x01"s, true, false},  // leading and trailing controls are trimmed by the reader
      {"hi\0\0 "s, true, false},
      {"\0"s, true, false},
  };
  for (const auto& c : cases) {
    // PrintToString escapes unprintable bytes, so a failing case can be identified in the log.
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(isUtf8(c.text), c.utf8);
    EXPECT_EQ(hasInnerNul(c.text), c.innerNul);
  }
}

TEST(CheckedChatMessage, TrimsWhiteSpaceAndControlCharactersBeforeTheBlankCheck) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string kept;  // empty: refused as blank
  };
  const std::vector<Case> cases = {
      {"\0"s, ""},
      {"\0\0\0"s, ""},
      {"\x01\x1b\x1f\x7f", ""},
      {" \t\r\n\0 "s, ""},
      {"\xc2\x85\xc2\x9f", ""},  // C1 controls
      {"\0hi\x01"s, "hi"},
      {"你好\xc2\x85", "你好"},
      {"a\0b"s, "a\0b"s},          // inside, kept as sent
      {"\xc2\xa0x", "\xc2\xa0x"},  // no-break space is not a control character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    // A blank message is reported by an exception carrying kBadRequest, not by an empty result, so
    // reaching ADD_FAILURE means it was accepted.
    if (c.kept.empty()) {
      try {
        checkedChatMessage(c.text);
        ADD_FAILURE() << "accepted";
      } catch (const ApiError& e) {
        EXPECT_EQ(e.code(), kBadRequest);
      }
    } else {
      EXPECT_EQ(checkedChatMessage(c.text), c.kept);
    }
  }
}

struct PhoneCase {
  std::string input;
  std::string expected;
};

class NormalisePhone : public ::testing::TestWithParam<PhoneCase> {};

// Separators and a leading 86 are removed, so "+86 138-0000-0001" gives the 11 digits 13800000001.
// Ten or twelve digits, or a start of 12 or 23, give an empty string.
TEST_P(NormalisePhone, KeepsOnlyValidMainlandNumbers) {
  EXPECT_EQ(normalisePhone(GetParam().input), GetParam().expected);
}

// Names come from the index, case0 to case7, because gtest names can't be empty or hold characters
// such as "+" and "-".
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
