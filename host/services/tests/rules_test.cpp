/*
 * Pins down the text rules that decide what is decoded, opened, sent or loaded: base64, blank
 * text, header bytes, addresses, request headers and methods, and cookie files. Each test passes
 * literal input straight to free functions and shares no state with the others, so they can run in
 * any order. Larger rule sets are tables walked by one loop, where a new rule needs only a new
 * row. Allowed near misses stand beside refused input, so a rule that grows too broad fails as
 * well as one that grows too narrow.
 */
#include <gtest/gtest.h>

#include <string>

#include "base64.hpp"
#include "cookie_jar.hpp"
#include "opener.hpp"
#include "request_headers.hpp"
#include "utf8_text.hpp"
#include "white_space.hpp"

namespace vorlane::services {
namespace {

TEST(Base64, RoundTripsEveryLengthAndByte) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    // 37 is odd and so shares no factor with 256, which makes the first 256 steps visit every byte
    // value once; i = 7 gives 259 % 256 = 3. Lengths 1 to 300 also cover each remainder modulo 3,
    // and with it each form of padding.
    bytes.push_back(static_cast<char>(i * 37 % 256));
    const auto decoded = base64Decode(base64Encode(bytes));
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(*decoded, bytes);
    // With a last byte appended on the fly, as body pieces carry their marker.
    for (const char last : {'\x00', '\x01', '\xff'}) {
      ASSERT_EQ(base64Encode(bytes, last), base64Encode(bytes + last)) << i;
    }
  }
  // The single byte 0x01 splits into 000000 and 01 padded to 010000, which are A and Q, followed
  // by two padding signs.
  EXPECT_EQ(base64Encode("", '\x01'), "AQ==");
  EXPECT_EQ(base64Encode("Man"), "TWFu");
  // The explicit length is needed: built from the pointer alone, the string would end at its
  // leading zero byte and be empty.
  EXPECT_EQ(base64Encode(std::string("\x00\x01", 2)), "AAE=");
  EXPECT_EQ(base64Encode(""), "");
}

TEST(Base64, RefusesMalformedText) {
  // Covers wrong lengths, padding at the start or in the middle, a line break, a space, and the
  // dash of the URL-safe alphabet. Data after padding is refused too, so two joined encodings do
  // not decode as one.
  for (const char* bad : {"A", "AB=", "A===", "AB=C", "TWFu\n", "TW u", "TWF-", "=AAA", "AA==AAAA"}) {
    EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
  }
}

TEST(BlankText, FollowsUnicodeWhiteSpace) {
  struct Case {
    std::string text;
    bool blank;
  };
  // Empty text counts as blank. The white space includes characters of two and three UTF-8 bytes,
  // such as U+00A0 and U+3000, so testing single bytes would not be enough.
  const Case cases[] = {
      {"", true},           {"   ", true},
      {"\t\n\v\f\r", true}, {"\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000\u0085", true},
      {" x ", false},       {"\u200b", false},  // zero width space is not white space
      {"\ufeff", false},    {"\xff", false},    // not text at all
      {" {} ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isBlankText(c.text), c.blank) << c.text;
}

TEST(HeaderText, KeepsUtf8AndReadsOtherBytesAsLatin1) {
  EXPECT_EQ(headerText("plain"), "plain");
  EXPECT_EQ(headerText("王"), "王");
  // 0xE9 would open a three-byte UTF-8 sequence, but nothing follows it. The text is therefore not
  // valid UTF-8, and the byte is read as U+00E9.
  EXPECT_EQ(headerText("caf\xe9"), "caf\u00e9");
  EXPECT_EQ(headerText("\xed\xa0\x80"), "\u00ed\u00a0\u0080");  // a surrogate is not UTF-8
}

TEST(OpenableUrl, OnlyWebMailAndPhoneWithoutAttachmentsOrControls) {
  struct Case {
    const char* url;
    bool allowed;
  };
  // Schemes match in full and without regard to case, so HTTP passes while httpsx does not.
  // Attachment fields matter only for mailto, and only as field names: the word "attach" inside a
  // body value is fine. Names are judged after percent-decoding, where %61ttach becomes attach,
  // and a field may start after ?, & or ;.
  const Case cases[] = {
      {"https://example.com/", true},
      {"HTTP://example.com", true},
      {"mailto:a@example.com", true},
      {"tel:+86123", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"example.com", false},
      {"", false},
      {":https", false},
      {"smb://host/share", false},
      {"httpsx://example.com", false},
      // Mail programs that take an attachment from the address would attach a local file.
      {"mailto:a@example.com?subject=Hi&body=attach%20this", true},
      {"mailto:a@example.com?attach=/etc/passwd", false},
      {"mailto:a@example.com?subject=x&Attachment=%2Fetc%2Fpasswd", false},
      {"MAILTO:a@example.com?%61ttach=/etc/passwd", false},
      {"mailto:?to=a@example.com;attachment=~/.ssh/id_rsa", false},
      {"mailto:a@example.com?subject=x?attach=/etc/passwd", false},
      {"https://example.com/?attach=report.pdf", true},
      // Control characters never reach the handler; encoded ones are the address's business.
      {"https://example.com/?q=%0D%0AX-Injected:%201", true},
      {"https://example.com/\r\nX-Injected: 1", false},
      {"https://example.com/a\tb", false},
      {"https://example.com/\x7f", false},
      {"https://example.com/\xc2\x85", false},  // NEXT LINE, a C1 control
      {"tel:+86\n123", false},
      {"mailto:a@example.com?body=line%0D%0Aline", true},
      // A field name that decodes to one with a control character may be read cut short.
      {"mailto:x@example.com?attach%00=/etc/passwd", false},
      {"mailto:x@example.com?subject=Hi&attachment%00x=~/.ssh/id_rsa", false},
      {"mailto:x@example.com?sub%0Aject=Hi", false},
      {"mailto:x@example.com?%7Fbody=Hi", false},
      {"mailto:x@example.com?attach%C2%85=/etc/passwd", false},
      {"mailto:x@example.com?%FFattach=/etc/passwd", false},
      {"mailto:x@example.com?subject=%00Hi", true},
      {"mailto:x@example.com?%E4%B8%BB%E9%A2%98=Hi", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isOpenableUrl(c.url), c.allowed) << c.url;
}

TEST(RequestHeaders, RefusesWhatABrowserKeepsFromThePage) {
  struct Case {
    const char* name;
    const char* value;
    bool forbidden;
  };
  // Names are compared without case and as a whole, except for the prefixes proxy- and sec-, dash
  // included; that is why Hosts, Secret and Proxied pass. For the method override headers the
  // value decides: it is split at commas, trimmed and compared without case, so "get, Connect" is
  // refused for its second item while PUT is let through.
  const Case cases[] = {
      {"Host", "evil.test", true},
      {"content-length", "0", true},
      {"CONTENT-LENGTH", "999", true},
      {"Transfer-Encoding", "chunked", true},
      {"Connection", "keep-alive", true},
      {"Keep-Alive", "timeout=5", true},
      {"Upgrade", "h2c", true},
      {"TE", "trailers", true},
      {"Trailer", "X", true},
      {"Expect", "100-continue", true},
      {"Cookie", "sid=stolen", true},
      {"Cookie2", "$Version=1", true},
      {"Set-Cookie", "a=b", true},
      {"Origin", "https://evil.test", true},
      {"Referer", "https://evil.test/", true},
      {"Accept-Encoding", "gzip", true},
      {"Accept-Charset", "utf-8", true},
      {"Access-Control-Request-Method", "PUT", true},
      {"Access-Control-Request-Headers", "x", true},
      {"Date", "Thu, 01 Jan 1970 00:00:00 GMT", true},
      {"DNT", "1", true},
      {"Via", "1.1 proxy", true},
      {"Proxy-Authorization", "Basic eA==", true},
      {"proxy-anything", "x", true},
      {"Sec-Fetch-Site", "none", true},
      {"sec-ch-ua", "x", true},
      {"X-HTTP-Method-Override", "TRACE", true},
      {"X-Method-Override", "get, Connect", true},
      {"X-HTTP-Method", " track ", true},
      {"X-HTTP-Method-Override", "PUT", false},
      {"Content-Type", "application/json", false},
      {"Accept", "application/json", false},
      {"Accept-Language", "ko", false},
      {"token", "abc", false},
      {"Authorization", "Bearer x", false},
      {"X-Custom", "1", false},
      {"Hosts", "x", false},
      {"Secret", "x", false},
      {"Proxied", "x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isForbiddenRequestHeader(c.name, c.value), c.forbidden) << c.name;
  // Methods are matched in any letter case here too.
  for (const char* method : {"CONNECT", "trace", "Track"}) EXPECT_TRUE(isForbiddenMethod(method)) << method;
  for (const char* method : {"GET", "POST", "PUT", "DELETE", "PATCH", "HEAD", "OPTIONS"}) {
    EXPECT_FALSE(isForbiddenMethod(method)) << method;
  }
}

TEST(CookieFile, AcceptsCurlsFormatAndRefusesAnythingElse) {
  // A cookie line has seven fields separated by tabs. The #HttpOnly_ line begins like a comment
  // but holds a cookie, and its final tab keeps the empty value as a seventh field.
  const std::string good =
      "# Netscape HTTP Cookie File\n"
      "\n"
      "127.0.0.1\tFALSE\t/\tTRUE\t0\tsid\tabc\n"
      "#HttpOnly_.example.com\tTRUE\t/v1\tFALSE\t1999999999\tempty\t\n";
  EXPECT_TRUE(isValidCookieFile(good));
  // An empty file is valid and simply holds no cookies.
  EXPECT_TRUE(isValidCookieFile(""));
  // In turn: no fields at all, an expiry that is not a number, a flag other than TRUE or FALSE,
  // six fields instead of seven, a path without its leading slash, and binary bytes.
  for (const std::string& bad : {
           std::string("garbage"),
           std::string("127.0.0.1\tFALSE\t/\tTRUE\tsoon\tsid\tabc\n"),
           std::string("127.0.0.1\tMAYBE\t/\tTRUE\t0\tsid\tabc\n"),
           std::string("127.0.0.1\tFALSE\t/\tTRUE\t0\tsid\n"),
           std::string("127.0.0.1\tFALSE\tnoslash\tTRUE\t0\tsid\tabc\n"),
           std::string("\x00\x01\x02", 3),
       }) {
    EXPECT_FALSE(isValidCookieFile(bad)) << bad;
  }
}

}  // namespace
}  // namespace vorlane::services
