// RFC 6265 matching of the jar that Windows keeps itself; a table, run on every system.
#include "cookie_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane::services {
namespace {

constexpr std::int64_t kNow = 1700000000;  // 2023-11-14T22:13:20Z

CookieTarget at(std::string_view url) { return cookieTargetOf(url).value(); }

struct Case {
  const char* setFrom;    // URL of the reply that set it
  const char* setCookie;  // its Set-Cookie value
  const char* requestTo;  // URL of a later request
  bool sent;
};

TEST(CookieRules, WhichCookiesGoWithWhichRequest) {
  const Case cases[] = {
      // Host-only without Domain: the host itself, never a subdomain or a parent.
      {"https://svc.test/v1/a", "s=1", "https://svc.test/v1/b", true},
      {"https://svc.test/v1/a", "s=1", "https://api.svc.test/v1/b", false},
      {"https://api.svc.test/", "s=1", "https://svc.test/", false},
      {"https://SVC.Test/", "s=1", "https://svc.test/", true},
      // Domain: the domain and its subdomains; a domain the host is not in is refused.
      {"https://api.svc.test/", "s=1; Domain=svc.test", "https://svc.test/", true},
      {"https://api.svc.test/", "s=1; Domain=.SVC.test", "https://x.api.svc.test/", true},
      {"https://api.svc.test/", "s=1; Domain=other.test", "https://other.test/", false},
      {"https://api.svc.test/", "s=1; Domain=vc.test", "https://vc.test/", false},
      {"https://127.0.0.1:8443/", "s=1; Domain=0.0.1", "https://0.0.1/", false},
      {"https://127.0.0.1:8443/", "s=1", "https://127.0.0.1:9443/x", true},  // ports are not told apart
      // Path: the default path is the folder of the request, matching on segment boundaries.
      {"https://svc.test/v1/member/cart", "s=1", "https://svc.test/v1/member/other", true},
      {"https://svc.test/v1/member/cart", "s=1", "https://svc.test/v1/items", false},
      {"https://svc.test/v1/a", "s=1; Path=/v1", "https://svc.test/v1", true},
      {"https://svc.test/v1/a", "s=1; Path=/v1", "https://svc.test/v1/x?y#z", true},
      {"https://svc.test/v1/a", "s=1; Path=/v1", "https://svc.test/v10", false},
      {"https://svc.test/v1/a", "s=1; Path=/v1/", "https://svc.test/v1", false},
      {"https://svc.test/v1/a", "s=1; Path=nonsense", "https://svc.test/v1/b", true},  // default path
      {"https://svc.test/v1/a", "s=1; Path=nonsense", "https://svc.test/v2", false},
      // Secure: never over plain HTTP, and not set from it.
      {"https://svc.test/", "s=1; Secure", "https://svc.test/", true},
      {"https://svc.test/", "s=1; Secure", "http://svc.test/", false},
      {"http://svc.test/", "s=1; Secure", "https://svc.test/", false},
      // Expiry: Max-Age before Expires; gone by or zero is not sent.
      {"https://svc.test/", "s=1; Max-Age=60", "https://svc.test/", true},
      {"https://svc.test/", "s=1; Max-Age=0", "https://svc.test/", false},
      {"https://svc.test/", "s=1; Max-Age=-5", "https://svc.test/", false},
      {"https://svc.test/", "s=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT", "https://svc.test/", false},
      {"https://svc.test/", "s=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT", "https://svc.test/", true},
      {"https://svc.test/", "s=1; Max-Age=60; Expires=Wed, 21 Oct 2015 07:28:00 GMT", "https://svc.test/",
       true},
      {"https://svc.test/", "s=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT; Max-Age=0", "https://svc.test/",
       false},
      {"https://svc.test/", "s=1; Max-Age=soon", "https://svc.test/", true},  // ignored: a session cookie
      // Not cookies at all, or not ones the file can hold.
      {"https://svc.test/", "no-equals-sign", "https://svc.test/", false},
      {"https://svc.test/", "=value", "https://svc.test/", false},
      {"https://svc.test/", "s=a\tb", "https://svc.test/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setFrom) + " | " + c.setCookie + " | " + c.requestTo);
    const auto cookie = parseSetCookie(c.setCookie, at(c.setFrom), kNow);
    const bool sent = cookie && cookieMatches(*cookie, at(c.requestTo), kNow);
    EXPECT_EQ(sent, c.sent);
  }
}

TEST(CookieRules, LongerPathsGoFirstThenOlderCookies) {
  const auto from = at("https://svc.test/v1/member/cart");
  std::vector<Cookie> jar;
  for (const char* header : {"a=1; Path=/", "b=2", "c=3; Path=/v1", "d=4; Path=/"}) {
    jar.push_back(parseSetCookie(header, from, kNow).value());
  }
  EXPECT_EQ(cookieHeader(jar, at("https://svc.test/v1/member/x"), kNow), "b=2; c=3; a=1; d=4");
  EXPECT_EQ(cookieHeader(jar, at("https://other.test/"), kNow), "");
}

TEST(CookieRules, CookieDatesInTheFormsServersSend) {
  const std::pair<const char*, std::int64_t> dates[] = {
      {"Wed, 21 Oct 2015 07:28:00 GMT", 1445412480}, {"Wednesday, 21-Oct-15 07:28:00 GMT", 1445412480},
      {"Wed Oct 21 07:28:00 2015", 1445412480},      {"21 oct 2015 7:28:0", 1445412480},
      {"Thu, 01 Jan 1970 00:00:01 GMT", 1},
  };
  for (const auto& [text, seconds] : dates) EXPECT_EQ(parseCookieDate(text), seconds) << text;
  for (const char* bad : {"", "tomorrow", "Wed, 32 Oct 2015 07:28:00 GMT", "Wed, 21 Foo 2015 07:28:00 GMT",
                          "Wed, 21 Oct 2015 25:28:00 GMT"}) {
    EXPECT_FALSE(parseCookieDate(bad).has_value()) << bad;
  }
}

TEST(CookieRules, TheFileLineKeepsEveryAttribute) {
  const auto from = at("https://api.svc.test/v1/a");
  for (const char* header :
       {"s=1", "s=1; Domain=svc.test; Path=/v1; Secure; HttpOnly; Max-Age=600", "s=; Path=/"}) {
    const auto cookie = parseSetCookie(header, from, kNow).value();
    const auto line = cookieLineOf(cookie).value();
    const auto back = cookieOfLine(line).value();
    EXPECT_EQ(back.name, cookie.name) << header;
    EXPECT_EQ(back.value, cookie.value) << header;
    EXPECT_EQ(back.domain, cookie.domain) << header;
    EXPECT_EQ(back.hostOnly, cookie.hostOnly) << header;
    EXPECT_EQ(back.path, cookie.path) << header;
    EXPECT_EQ(back.secure, cookie.secure) << header;
    EXPECT_EQ(back.httpOnly, cookie.httpOnly) << header;
    EXPECT_EQ(back.expires, cookie.expires) << header;
  }
}

}  // namespace
}  // namespace vorlane::services
