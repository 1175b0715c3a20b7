// The envelope and the request encodings every /v1 endpoint shares.
#include "service_fixture.hpp"

namespace vorlane::dev::testing {
namespace {

// Adds nothing to ServiceTest except the suite name; the request helpers these tests call come
// from service_fixture.hpp.
class EnvelopeContract : public ServiceTest {};

TEST_F(EnvelopeContract, SuccessCarriesCodeZeroAndData) {
  auto reply = get("/v1/used_home/index", {{"locale", "zh-Hans"}, {"lang", "zh-Hans"}});
  EXPECT_EQ(reply["code"], 0);
  // An ASSERT, because the lookup of category_list below needs an object; a failed EXPECT would
  // carry on into it.
  ASSERT_TRUE(reply["data"].is_object());
  // An unpaged reply must leave hasmore out altogether; sending it as false would fail here.
  EXPECT_FALSE(reply.contains("hasmore"));
  EXPECT_GE(reply["data"]["category_list"].size(), 10u);
}

TEST_F(EnvelopeContract, PagedListsCarryHasmoreAndPageTotal) {
  auto reply = get("/v1/used_home/items_list", {{"curpage", "1"}, {"limit", "30"}, {"sort", "latest"}});
  EXPECT_EQ(reply["code"], 0);
  // Checked before hasmore is indexed, since operator[] on a non-const json object adds a null for
  // a missing key.
  ASSERT_TRUE(reply.contains("hasmore"));
  // Must stop the test on failure, because get<int>() below throws when the value is not a number.
  ASSERT_TRUE(reply["page_total"].is_number_integer());
  EXPECT_EQ(reply["hasmore"], true);
  EXPECT_GE(reply["page_total"].get<int>(), 5);
}

TEST_F(EnvelopeContract, EveryEncodingReachesTheSameEndpoint) {
  auto token = signIn("13800000001");
  const std::string path = "/v1/member_favorites/favorites_add";
  // Only 1001 is added, while every check below asks for 1001 and 1002, so the right answer
  // differs from both an empty list and an echo of the ids.
  ASSERT_EQ(postForm(path, {{"items_id", "1001"}}, token)["code"], 0);

  const std::string check = "/v1/member_favorites/favorites_check";
  auto viaForm = postForm(check, {{"items_ids", "1001,1002"}}, token);
  auto viaPagedForm = postForm(check, {{"items_ids", "1001,1002"}}, token, true);
  auto viaJson = postJson(check, {{"items_ids", "1001,1002"}}, token);
  auto viaQuery = get(check, {{"items_ids", "1001,1002"}}, token);
  // Each part is name, content, file name and content type. This post bypasses the helpers, so it
  // carries ra itself and passes the member's token as the part named key.
  httplib::MultipartFormDataItems parts = {{"ra", "1", "", ""},
                                           {"key", token, "", ""},
                                           {"file", "hello", "note.txt", "text/plain"},
                                           {"upload_file_name", "note.txt", "", ""},
                                           {"upload_file_ext", "txt", "", ""},
                                           {"items_ids", "1001,1002", "", ""}};
  auto viaMultipart = parse(client()->Post(check.c_str(), parts));
  for (const auto& reply : {viaForm, viaPagedForm, viaJson, viaQuery, viaMultipart}) {
    EXPECT_EQ(reply["code"], 0) << reply;
    EXPECT_EQ(reply["data"]["favorite_ids"], json::array({1001})) << reply;
  }
}

TEST_F(EnvelopeContract, BodyFieldsWinOverTheQueryOfAPagedFormPost) {
  // The limit is the same in both places and only curpage differs, so a reply with page 2 can only
  // have taken it from the body.
  auto reply = parse(client()->Post("/v1/used_home/items_list?curpage=1&limit=2", "ra=1&curpage=2&limit=2",
                                    "application/x-www-form-urlencoded"));
  EXPECT_EQ(reply["data"]["curpage"], 2);
}

TEST_F(EnvelopeContract, BadRequestsAnswerAnErrorEnvelopeWithStatus200) {
  struct Case {
    std::string name;
    // A function rather than a finished reply, so that each request is sent inside the loop, under
    // the trace that names its case.
    std::function<json()> send;
    int code;
  };
  // Runs from bodies that cannot be read, through paths that lead nowhere, to parameters a route
  // refuses. The encoded slash in used%2Fhome has to end as an unknown endpoint, not as a path
  // with one more segment.
  const std::vector<Case> cases = {
      {"malformed JSON",
       [&] { return postRaw("/v1/used_home/items_list", "{\"ra\":1,", "application/json"); }, 400},
      {"JSON that is not an object",
       [&] { return postRaw("/v1/used_home/index", "[1,2]", "application/json"); }, 400},
      {"params that are not an object",
       [&] { return postRaw("/v1/used_home/index", R"({"ra":1,"params":"x"})", "application/json"); }, 400},
      {"unknown body type", [&] { return postRaw("/v1/used_home/index", "hello", "text/plain"); }, 400},
      {"unknown endpoint", [&] { return get("/v1/used_home/no_such_action"); }, 404},
      {"slash in a module", [&] { return get("/v1/used%2Fhome/index"); }, 404},
      {"page that is not a number",
       [&] {
         return get("/v1/used_home/items_list", {{"curpage", "one"}});
       },
       400},
      {"page 0",
       [&] {
         return get("/v1/used_home/items_list", {{"curpage", "0"}});
       },
       400},
      {"unknown sort",
       [&] {
         return get("/v1/used_home/items_list", {{"sort", "random"}});
       },
       400},
      {"oversized keyword",
       [&] {
         return get("/v1/used_home/items_list", {{"keyword", std::string(5000, 'x')}});
       },
       400},
      {"missing item id", [&] { return get("/v1/used_home/items_detail"); }, 400},
      {"SQL in an id",
       [&] {
         // The text starts with a valid id, so a parser that stops at the first non-digit would
         // read it as item 1 and answer normally.
         return get("/v1/used_home/items_detail", {{"items_id", "1 OR 1=1"}});
       },
       400},
      {"unknown item",
       [&] {
         // The id is well formed but matches nothing, hence 404 where the malformed id above gets
         // 400.
         return get("/v1/used_home/items_detail", {{"items_id", "999999"}});
       },
       404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectFailure(c.send(), c.code);
  }
}

TEST_F(EnvelopeContract, KeywordIsMatchedAsTextNotAsSql) {
  // Pasted into a quoted SQL string, this keyword would close the quote and add a condition that
  // is true for every row. As plain text it matches no item, so the list must be empty.
  auto quote = get("/v1/used_home/items_list", {{"keyword", "' OR '1'='1"}});
  EXPECT_EQ(quote["code"], 0);
  EXPECT_TRUE(quote["data"]["items_list"].empty());
  // In a LIKE pattern a bare percent sign matches everything. An empty list shows it was searched
  // for as a character, and relies on no seeded item containing one.
  auto wildcard = get("/v1/used_home/items_list", {{"keyword", "%"}});
  EXPECT_TRUE(wildcard["data"]["items_list"].empty());
}

TEST_F(EnvelopeContract, ErrorTextFollowsTheLocale) {
  auto zh = get("/v1/used_home/items_detail", {{"items_id", "999999"}, {"locale", "zh-Hans"}});
  auto ko = get("/v1/used_home/items_detail", {{"items_id", "999999"}, {"locale", "ko"}});
  // Only asks that the two texts differ; the exact wording of parameter errors is pinned by the
  // next test.
  EXPECT_NE(zh["data"]["error"], ko["data"]["error"]);
}

TEST_F(EnvelopeContract, ParameterErrorsNameTheParameterInEitherLanguage) {
  struct Case {
    std::string name;
    std::string path;
    Fields query;
    std::string zh;
    std::string ko;
  };
  // The NUL case passes its length, 3, because a std::string built from the bare literal would end
  // at the NUL and send just "a".
  const std::vector<Case> cases = {
      {"not a number",
       "/v1/used_home/items_detail",
       {{"items_id", "abc"}},
       "参数 items_id 无效",
       "items_id 매개변수가 올바르지 않습니다"},
      {"missing", "/v1/used_home/items_detail", {}, "缺少参数 items_id", "items_id 매개변수가 없습니다"},
      {"too long",
       "/v1/used_home/items_list",
       {{"keyword", std::string(101, 'x')}},
       "参数 keyword 过长",
       "keyword 매개변수가 너무 깁니다"},
      {"inner NUL",
       "/v1/used_home/items_list",
       {{"keyword", std::string("a\0b", 3)}},
       "参数 keyword 含有无效字符",
       "keyword 매개변수에 올바르지 않은 문자가 있습니다"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [locale, text] : {std::pair{"zh-Hans", c.zh}, std::pair{"ko", c.ko}}) {
      // Copied afresh for each locale, so the second request does not also carry the first one's
      // locale.
      auto query = c.query;
      query.push_back({"locale", locale});
      auto reply = get(c.path, query);
      expectFailure(reply, 400);
      EXPECT_EQ(reply["data"]["error"], text);
    }
  }
}

TEST_F(EnvelopeContract, TextThatIsNotUtf8IsAnsweredNotCrashed) {
  // The bytes ff and fe occur nowhere in valid UTF-8. By default nlohmann's dump() throws on such
  // text, so echoing it into a reply would fail while the reply is being written.
  auto reply = postForm("/v1/desktop_auth/send_sms", {{"phone", "\xff\xfe"}});
  expectFailure(reply, 400);
  // An ordinary request afterwards shows the service is still running.
  EXPECT_EQ(get("/v1/used_home/index")["code"], 0);
}

TEST_F(EnvelopeContract, CorsAnswersLocalPageOriginsOnly) {
  for (const std::string origin :
       {"http://localhost:1420", "http://127.0.0.1:1420", "http://localhost:5173"}) {
    SCOPED_TRACE(origin);
    auto preflight = client()->Options("/v1/desktop_auth/create",
                                       {{"Origin", origin},
                                        {"Access-Control-Request-Method", "POST"},
                                        {"Access-Control-Request-Headers", "token,content-type"}});
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), origin);
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("token"), std::string::npos);
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
    // Browsers look for the header on the actual reply as well, so passing the preflight alone
    // would not let a page read the data.
    auto simple = client()->Get("/v1/used_home/index", {{"Origin", origin}});
    ASSERT_TRUE(simple);
    EXPECT_EQ(simple->get_header_value("Access-Control-Allow-Origin"), origin);
  }
  for (const std::string origin : {"https://evil.example", "http://localhost.evil.example", "null"}) {
    SCOPED_TRACE(origin);
    auto res = client()->Get("/v1/used_home/index", {{"Origin", origin}});
    ASSERT_TRUE(res);
    EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
  }
}

}  // namespace
}  // namespace vorlane::dev::testing
