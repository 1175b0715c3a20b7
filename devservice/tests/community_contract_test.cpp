// neighborhood_hub, member_neighborhood_hub and member_personal_store: the feed, comments,
// likes, image uploads and publishing.
#include <set>

#include "service_fixture.hpp"

namespace vorlane::dev::testing {
namespace {

// The length is given because the bytes hold zeros, at which a plain C string would end. This is
// just the opening of a picture file, so it passes where the service judges the leading bytes and
// does not decode the picture.
const std::string kPng("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1F\x15\xC4\x89", 33);
const std::string kJpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xFF\xD9", 22);

// Reads the feed, comments, uploads and publishes through the fixture's HTTP helpers. The reading
// helpers take an optional token; without it the request comes from a guest.
class CommunityContract : public ServiceTest {
 protected:
  // The query is a copy, so adding the section leaves the caller's fields alone. A test of another
  // section has to call get() itself.
  json feed(Fields query, const std::string& token = "") {
    query.push_back({"section", "life"});
    return get("/v1/neighborhood_hub/section_feed", query, token);
  }

  // Asks for 50, the largest limit the route accepts; a test below shows 51 being refused.
  json comments(std::int64_t post, const std::string& token = "") {
    return get(
        "/v1/neighborhood_hub/comment_list",
        {{"target_type", "life"}, {"target_id", std::to_string(post)}, {"curpage", "1"}, {"limit", "50"}},
        token);
  }

  // Each successful call raises the post's view count, so a test that compares views has to reckon
  // with its own reads.
  json detail(std::int64_t post, const std::string& token = "") {
    return get("/v1/neighborhood_hub/life_detail", {{"article_id", std::to_string(post)}}, token);
  }

  // Multipart upload as the page sends it: ra, key, the file, its name and extension.
  json upload(const std::string& action, const std::string& bytes, const std::string& filename,
              const std::string& token, bool withFile = true) {
    httplib::MultipartFormDataItems items = {{"ra", "1", "", ""}, {"key", token, "", ""}};
    // Without the file the form still carries upload_file_name, which shows that a name alone is
    // not taken for an upload.
    if (withFile) items.push_back({"file", bytes, filename, "application/octet-stream"});
    items.push_back({"upload_file_name", filename, "", ""});
    return parse(client()->Post(("/v1/" + action).c_str(), items));
  }

  // Gives the id of the first match in list order, or 0 for none, so callers check for 0 before
  // they use it.
  static std::int64_t firstPostWith(const json& lists, const std::function<bool(const json&)>& test) {
    for (const auto& post : lists) {
      if (test(post)) return post["article_id"].get<std::int64_t>();
    }
    return 0;
  }
};

TEST_F(CommunityContract, FeedPagesEveryPostOnceWithItsCategories) {
  std::set<std::int64_t> seen;
  json reply;
  int page = 0;
  do {
    // The page number goes up before it is sent, so the first request is for page 1 and page holds
    // the last one read when the loop ends.
    reply = feed({{"curpage", std::to_string(++page)}, {"limit", "30"}, {"locale", "zh-Hans"}});
    ASSERT_EQ(reply["code"], 0) << reply;
    for (const auto& post : reply["data"]["lists"]) {
      // insert() reports false for an id already in the set, so a post that appears on two pages
      // fails here.
      EXPECT_TRUE(seen.insert(post["article_id"].get<std::int64_t>()).second);
    }
    // Chips come with the first unfiltered page only.
    EXPECT_EQ(reply["data"].contains("class_list"), page == 1);
  } while (reply["hasmore"] == true && page < 10);
  EXPECT_GE(seen.size(), 60u);
  // The cap of 10 pages in the loop merely stops a feed that never ends. The pages read must match
  // the service's own count: 61 posts at 30 a page would be 3.
  EXPECT_EQ(page, reply["page_total"].get<int>());

  auto first = feed({{"limit", "30"}, {"locale", "ko"}})["data"];
  ASSERT_GE(first["class_list"].size(), 6u);
  EXPECT_EQ(first["class_list"][0]["class_name"], "동네생활");
  auto filtered = feed({{"class_id", "23"}, {"limit", "50"}})["data"];
  // This is page 1 too, but a filtered one, so the chips stay away.
  EXPECT_FALSE(filtered.contains("class_list"));
  ASSERT_FALSE(filtered["lists"].empty());
  for (const auto& post : filtered["lists"]) EXPECT_EQ(post["class_id"], 23);
}

TEST_F(CommunityContract, FeedRecordsCarryWhatTheCardsShow) {
  auto lists = feed({{"limit", "50"}})["data"]["lists"];
  ASSERT_EQ(lists.size(), 50u);
  // Starts at the largest value so that the first post passes; from then on times may be equal but
  // must not rise.
  std::int64_t previous = INT64_MAX;
  bool withImages = false, withoutAuthor = false, withoutAvatar = false, withPhone = false;
  for (const auto& post : lists) {
    for (const auto* field :
         {"article_id", "title", "desc", "place", "class_id", "class_name", "sort_time", "like_count",
          "comment_count", "page_view", "liked", "images", "content_lang"}) {
      EXPECT_TRUE(post.contains(field)) << field << " " << post;
    }
    EXPECT_LE(post["sort_time"].get<std::int64_t>(), previous);
    previous = post["sort_time"].get<std::int64_t>();
    // These flags gather over the whole list: one post of each kind is enough, but the seeded feed
    // must have it among its first 50.
    withImages |= post["images"].size() >= 2;
    withoutAuthor |= !post.contains("author_name") && !post.contains("avatar");
    withoutAvatar |= post.contains("author_name") && !post.contains("avatar");
    withPhone |= post["desc"].get<std::string>().find("1390433") != std::string::npos ||
                 post["title"].get<std::string>().find("1390433") != std::string::npos;
  }
  EXPECT_TRUE(withImages);
  EXPECT_TRUE(withoutAuthor);
  EXPECT_TRUE(withoutAvatar);

  auto withCover = firstPostWith(lists, [](const json& p) { return p.contains("cover"); });
  ASSERT_NE(withCover, 0);
  for (const auto& post : lists) {
    if (post["article_id"] != withCover) continue;
    auto origin = "https://127.0.0.1:" + std::to_string(port_);
    // The client is already tied to the host and port, so the origin is cut off and just the path
    // is requested.
    auto path = post["cover"].get<std::string>().substr(origin.size());
    auto image = client()->Get(path.c_str());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->status, 200);
    EXPECT_EQ(image->get_header_value("Content-Type"), "image/svg+xml");
  }
}

TEST_F(CommunityContract, ContentLanguageAndKeywordFilter) {
  for (const auto* lang : {"zh", "ko"}) {
    auto lists = feed({{"content_lang", lang}, {"limit", "50"}})["data"]["lists"];
    ASSERT_FALSE(lists.empty());
    for (const auto& post : lists) EXPECT_EQ(post["content_lang"], lang);
  }
  auto found = feed({{"keyword", "冷面"}, {"limit", "50"}})["data"]["lists"];
  ASSERT_FALSE(found.empty());
  for (const auto& post : found) {
    auto text = post["title"].get<std::string>() + post["desc"].get<std::string>();
    EXPECT_NE(text.find("冷面"), std::string::npos) << post;
  }
  // In an SQL LIKE pattern a bare percent sign matches everything. Here it has to count as an
  // ordinary character, which no seeded post contains.
  EXPECT_TRUE(feed({{"keyword", "%"}})["data"]["lists"].empty());
  expectFailure(feed({{"content_lang", "en"}}), 400);
  // Calls get() directly because feed() would add its own section to the query.
  expectFailure(get("/v1/neighborhood_hub/section_feed", {{"section", "news"}}), 400);
}

TEST_F(CommunityContract, DetailCountsAViewAndCommentsComeNewestFirstAtMostFifty) {
  auto lists = feed({{"limit", "50"}})["data"]["lists"];
  std::int64_t longThread = 0;
  for (int page = 1; page <= 3 && longThread == 0; ++page) {
    auto reply = feed({{"limit", "50"}, {"curpage", std::to_string(page)}})["data"]["lists"];
    // Looks through up to 150 posts for one with more than 50 comments; a shorter thread could not
    // show that the list stops at 50.
    longThread = firstPostWith(reply, [](const json& p) { return p["comment_count"].get<int>() > 50; });
  }
  ASSERT_NE(longThread, 0);
  auto info = detail(longThread)["data"]["article_info"];
  EXPECT_EQ(info["article_id"], longThread);
  EXPECT_EQ(info["article_content"].get<std::string>().rfind("<p>", 0), 0u);
  auto views = info["article_click"].get<int>();
  // The second reading sees one view more than the first, with no other reader in between.
  EXPECT_EQ(detail(longThread)["data"]["article_info"]["article_click"].get<int>(), views + 1);

  auto list = comments(longThread)["data"]["data"]["comment_list"];
  ASSERT_EQ(list.size(), 50u);
  for (std::size_t i = 1; i < list.size(); ++i) {
    // Neighbours may share a time, so the order among equal times is left open.
    EXPECT_GE(list[i - 1]["created_at"].get<std::int64_t>(), list[i]["created_at"].get<std::int64_t>());
  }
  EXPECT_FALSE(list[0]["display_time"].get<std::string>().empty());
  expectFailure(detail(999999), 404);
  expectFailure(get("/v1/neighborhood_hub/comment_list", {{"target_type", "used"}, {"target_id", "3001"}}),
                400);
  // A limit over the maximum is an error and is not cut down to 50.
  expectFailure(get("/v1/neighborhood_hub/comment_list",
                    {{"target_type", "life"}, {"target_id", "3001"}, {"limit", "51"}}),
                400);
}

TEST_F(CommunityContract, CommentsNeedASessionAndShowFirst) {
  auto post = feed({{"limit", "1"}})["data"]["lists"][0]["article_id"].get<std::int64_t>();
  json params = {{"target_type", "life"},
                 {"target_id", post},
                 {"content", "  新的评论  "},
                 {"parent_id", 0},
                 {"root_id", 0}};
  expectFailure(postJson("/v1/member_neighborhood_hub/add_comment", params), 401);

  auto token = signIn("13800000001");
  // Read before the comment is added, so the later count can be checked as one more without
  // knowing how many the seed made.
  auto before = detail(post)["data"]["article_info"]["article_comment_count"].get<int>();
  ASSERT_EQ(postJson("/v1/member_neighborhood_hub/add_comment", params, token)["code"], 0);
  auto list = comments(post)["data"]["data"]["comment_list"];
  ASSERT_FALSE(list.empty());
  // The spaces around the text are gone, so what is stored is the trimmed comment.
  EXPECT_EQ(list[0]["content"], "新的评论");
  EXPECT_EQ(list[0]["nickname"], "美兰");
  EXPECT_EQ(detail(post)["data"]["article_info"]["article_comment_count"].get<int>(), before + 1);

  // Blanks alone trim down to nothing, which counts as missing content.
  params["content"] = "   ";
  expectFailure(postJson("/v1/member_neighborhood_hub/add_comment", params, token), 400);
  params["content"] = "x";
  // The content is valid again by now, so the unknown post is the sole reason for the 404.
  params["target_id"] = 999999;
  expectFailure(postJson("/v1/member_neighborhood_hub/add_comment", params, token), 404);
}

TEST_F(CommunityContract, LikesCountOncePerMemberAndNeverBelowZero) {
  auto token = signIn("13800000002");
  auto other = signIn("13800000003");
  // Read with the token because liked depends on who asks. The post chosen is one this member has
  // not liked yet, so the first like is sure to count.
  auto lists = feed({{"limit", "50"}}, token)["data"]["lists"];
  auto post = firstPostWith(lists, [](const json& p) { return p["liked"] == 0; });
  ASSERT_NE(post, 0);
  auto likes = [&](const std::string& who) {
    return detail(post, who)["data"]["article_info"]["article_like_count"].get<int>();
  };
  // The number sent is the state wanted and not a flip, so sending the same one twice must come to
  // the same as once.
  auto like = [&](int wanted, const std::string& who) {
    return postJson("/v1/member_neighborhood_hub/toggle_like",
                    {{"target_type", "life"}, {"target_id", post}, {"liked", wanted}}, who);
  };
  auto start = likes(token);
  ASSERT_EQ(like(1, token)["code"], 0);
  ASSERT_EQ(like(1, token)["code"], 0);
  // Two likes from one member add one.
  EXPECT_EQ(likes(token), start + 1);
  EXPECT_EQ(detail(post, token)["data"]["article_info"]["viewer_liked"], 1);
  // The same post reads differently for each viewer: the count is shared, the mark is personal.
  EXPECT_EQ(detail(post, other)["data"]["article_info"]["viewer_liked"], 0);
  // Another member taking back a like they never gave changes nothing.
  ASSERT_EQ(like(0, other)["code"], 0);
  EXPECT_EQ(likes(token), start + 1);
  ASSERT_EQ(like(0, token)["code"], 0);
  ASSERT_EQ(like(0, token)["code"], 0);
  // The count went from start to start + 1 and back; the second removal takes nothing off.
  EXPECT_EQ(likes(token), start);

  expectFailure(like(1, ""), 401);
  expectFailure(like(2, token), 400);
}

TEST_F(CommunityContract, UploadsAreCheckedByContentAndServedUnderOurOwnNames) {
  auto token = signIn("13800000001");
  expectFailure(upload("member_personal_store/image_upload", kPng, "a.png", ""), 401);
  // A text file named like a picture, a file too large, no file at all.
  expectFailure(upload("member_personal_store/image_upload", "hello, not an image", "photo.jpg", token), 400);
  // Begins with the bytes of the JPEG sample, so its 22 + 10,485,760 bytes are refused for their
  // size and not their content.
  std::string large = kJpeg + std::string(10 * 1024 * 1024, '\0');
  expectFailure(upload("member_personal_store/image_upload", large, "big.jpg", token), 400);
  expectFailure(upload("member_personal_store/image_upload", kPng, "a.png", token, false), 400);

  struct Case {
    std::string bytes;
    std::string ext;
    std::string mime;
  };
  // The literal is split because a hex escape takes in every hex digit that follows: written in
  // one piece, \x18 would swallow the f of ftyp. The length keeps the zeros inside.
  std::string heic(
      "\0\0\0\x18"
      "ftypheic\0\0\0\0mif1heic",
      24);
  std::string webp = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16);
  for (const auto& c : {Case{kPng, "png", "image/png"}, Case{kJpeg, "jpg", "image/jpeg"},
                        Case{"GIF89a\x01\0\x01\0", "gif", "image/gif"}, Case{webp, "webp", "image/webp"},
                        Case{heic, "heic", "image/heic"}}) {
    // The file name claims to be text and climbs out of its folder. Nothing of it may survive: the
    // stored name has no slash and takes its extension from the bytes.
    auto reply = upload("member_neighborhood_hub/life_image_upload", c.bytes, "../../etc/passwd.txt", token);
    ASSERT_EQ(reply["code"], 0) << reply;
    auto name = reply["data"]["image_name"].get<std::string>();
    EXPECT_EQ(name.find('/'), std::string::npos);
    // Compares the end of the name: for abc.webp, 8 characters less 4 leaves webp.
    EXPECT_EQ(name.substr(name.size() - c.ext.size()), c.ext);
    auto served = client()->Get(("/img/uploads/" + name).c_str());
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->get_header_value("Content-Type"), c.mime);
    // The upload is served byte for byte, not converted.
    EXPECT_EQ(served->body, c.bytes);
  }
  // %2F is an encoded slash, so once decoded the name points above the uploads folder; it has to
  // read as a missing file.
  auto missing = client()->Get("/img/uploads/..%2Fvorlane.sqlite3");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(CommunityContract, CategoryTreeHasThreeLevelsInBothLanguages) {
  // Leaving out parent_id asks for the top level. The names hold Chinese and Korean around a bar
  // even though the request gives a locale, so splitting them is left to the client.
  auto top = get("/v1/member_personal_store/publish_meta", {{"locale", "zh-Hans"}})["data"]["category_list"];
  ASSERT_GE(top.size(), 10u);
  EXPECT_EQ(top[0]["gc_name"], "手机数码|휴대폰·디지털");
  EXPECT_EQ(top[0]["have_child"], 1);
  // Going down a level means sending the gc_id just received as parent_id.
  auto second = get("/v1/member_personal_store/publish_meta",
                    {{"parent_id", std::to_string(top[0]["gc_id"].get<int>())}})["data"]["category_list"];
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second[0]["gc_parent_id"], top[0]["gc_id"]);
  auto third = get("/v1/member_personal_store/publish_meta",
                   {{"parent_id", std::to_string(second[0]["gc_id"].get<int>())}})["data"]["category_list"];
  ASSERT_FALSE(third.empty());
  // 0 marks a leaf, the kind of category that publishing asks for.
  EXPECT_EQ(third[0]["have_child"], 0);
  expectFailure(get("/v1/member_personal_store/publish_meta", {{"parent_id", "77"}}), 400);
}

TEST_F(CommunityContract, PublishedItemShowsInTheMarketWithItsImages) {
  auto token = signIn("13800000004");
  // The refusals below reuse this object and change one field at a time. A changed field has to be
  // put back before the next case, or a later 400 could come from the wrong cause.
  json params = {{"title", "九成新 电饭煲"},
                 {"price", "12.5"},
                 {"market_price", "12.5"},
                 {"body", "自取"},
                 {"cate_id", 1030201},
                 {"cate_name", "电饭煲"},
                 {"area_id", 45062},
                 {"city_id", 1674},
                 {"is_free", 0},
                 {"trade_type", "sale"},
                 {"image_names", json::array()}};
  expectFailure(postJson("/v1/member_personal_store/publish_items", params), 401);

  auto first = upload("member_personal_store/image_upload", kPng, "a.png", token)["data"]["image_name"];
  auto second = upload("member_personal_store/image_upload", kJpeg, "b.jpg", token)["data"]["image_name"];
  auto lifeUpload =
      upload("member_neighborhood_hub/life_image_upload", kPng, "c.png", token)["data"]["image_name"];
  // An upload for posts, another member's upload or a name we never gave are refused.
  params["image_names"] = {lifeUpload};
  expectFailure(postJson("/v1/member_personal_store/publish_items", params, token), 400);
  params["image_names"] = {first, second};
  // The names are right but the sender is not: they belong to the member who uploaded them.
  expectFailure(postJson("/v1/member_personal_store/publish_items", params, signIn("13800000005")), 400);
  params["cate_id"] = 10302;  // not a leaf
  expectFailure(postJson("/v1/member_personal_store/publish_items", params, token), 400);
  params["cate_id"] = 1030201;
  // C number parsing such as strtod accepts all of these, hexadecimal and infinity included, so
  // parsing without error is not enough: a price must be a plain decimal that is not negative.
  for (const auto* price : {"-1", "0x10", "0x1p4", "inf"}) {
    SCOPED_TRACE(price);
    params["price"] = price;
    expectFailure(postJson("/v1/member_personal_store/publish_items", params, token), 400);
  }
  params["price"] = "12.5";

  // Succeeds with the same two uploads, which shows that the refused attempts did not use them up.
  auto reply = postJson("/v1/member_personal_store/publish_items", params, token);
  ASSERT_EQ(reply["code"], 0) << reply;
  auto id = reply["data"]["items_id"];
  // Each upload is used once.
  expectFailure(postJson("/v1/member_personal_store/publish_items", params, token), 400);

  auto list = get("/v1/used_home/items_list", {{"sort", "latest"}, {"limit", "5"}})["data"]["items_list"];
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0]["items_id"], id);
  EXPECT_EQ(list[0]["items_name"], "九成新 电饭煲");
  // Prices come back with two decimals, whatever was sent.
  EXPECT_EQ(list[0]["items_price"], "12.50");
  // The list gives the top category and not the leaf that was sent: 1030201 lies under 10302,
  // which lies under 103.
  EXPECT_EQ(list[0]["gc_id"], 103);
  ASSERT_EQ(list[0]["image_list"].size(), 2u);
  auto url = list[0]["items_image_url"].get<std::string>();
  // The first name in image_names becomes the item's main picture, so their order matters.
  EXPECT_NE(url.find(first.get<std::string>()), std::string::npos);
  auto detailReply = get("/v1/used_home/items_detail", {{"items_id", std::to_string(id.get<int>())}});
  EXPECT_EQ(detailReply["data"]["image_list"].size(), 2u);
}

TEST_F(CommunityContract, MarkupAMemberWroteComesBackAsTextInsideTheBody) {
  auto token = signIn("13800000004");
  // What the member typed, and the markup that must come back for it: one paragraph with the text
  // escaped inside.
  struct Case {
    std::string body;
    std::string html;
  };
  // The last row is text that already looks escaped. Its ampersands are escaped once more, so a
  // reader sees exactly what was typed and not a tag.
  const std::vector<Case> cases = {
      {R"html(<a href="javascript:alert(1)">看图</a>)html",
       "<p>&lt;a href=&quot;javascript:alert(1)&quot;&gt;看图&lt;/a&gt;</p>"},
      {"<img src=x onerror=alert(1)>", "<p>&lt;img src=x onerror=alert(1)&gt;</p>"},
      {"九成新 & 自取 'A' < 50元", "<p>九成新 &amp; 自取 &#39;A&#39; &lt; 50元</p>"},
      {"&lt;b&gt;", "<p>&amp;lt;b&amp;gt;</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    json params = {
        {"title", "电饭煲"}, {"price", "12"},   {"body", c.body},       {"cate_id", 1030201},
        {"area_id", 45062},  {"city_id", 1674}, {"trade_type", "sale"}, {"image_names", json::array()}};
    auto reply = postJson("/v1/member_personal_store/publish_items", params, token);
    ASSERT_EQ(reply["code"], 0) << reply;
    auto id = std::to_string(reply["data"]["items_id"].get<std::int64_t>());
    auto info = get("/v1/used_home/items_detail", {{"items_id", id}})["data"]["items_info"];
    EXPECT_EQ(info["items_body"], c.html);
    // The jingle carries the text as it was typed, so whoever puts it into a page has to escape
    // it; the body is already markup.
    EXPECT_EQ(info["items_jingle"], c.body);
    // Newest first with a limit of 1, so this is the item just published. The list has to give the
    // same markup as the detail.
    auto listed = get("/v1/used_home/items_list", {{"sort", "latest"}, {"limit", "1"}})["data"]["items_list"];
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["items_body"], c.html);

    // Posts go in by another route with other field names, so the same text is checked there as
    // well.
    json post = {{"title", "求助"},
                 {"body", c.body},
                 {"location", "吉林 延边 延吉 河南区"},
                 {"class_id", 22},
                 {"class_name", "동네생활"},
                 {"area_id", 45062},
                 {"image_paths", json::array()}};
    auto published = postJson("/v1/member_neighborhood_hub/publish_life", post, token);
    ASSERT_EQ(published["code"], 0) << published;
    auto article = std::to_string(published["data"]["article_id"].get<std::int64_t>());
    auto detail = get("/v1/neighborhood_hub/life_detail", {{"article_id", article}})["data"]["article_info"];
    EXPECT_EQ(detail["article_content"], c.html) << "items and posts escape alike";
  }
}

TEST_F(CommunityContract, PublishedPostIsFirstInTheFeed) {
  // No language is sent, so the ko expected below has to be set by the service.
  json params = {{"title", "새 게시글 테스트"},
                 {"body", "동네 소식입니다"},
                 {"location", "吉林 延边 延吉 河南区"},
                 {"class_id", 22},
                 {"class_name", "동네생활"},
                 {"area_id", 45062},
                 {"image_paths", json::array()},
                 {"latitude", 0},
                 {"longitude", 0}};
  expectFailure(postJson("/v1/member_neighborhood_hub/publish_life", params), 401);
  auto token = signIn("13800000003");
  auto image =
      upload("member_neighborhood_hub/life_image_upload", kPng, "a.png", token)["data"]["image_name"];
  params["image_paths"] = {image};
  // An unknown class is refused without using up the picture, since the next attempt sends the
  // same one and succeeds.
  params["class_id"] = 99;
  expectFailure(postJson("/v1/member_neighborhood_hub/publish_life", params, token), 400);
  params["class_id"] = 22;
  auto reply = postJson("/v1/member_neighborhood_hub/publish_life", params, token);
  ASSERT_EQ(reply["code"], 0) << reply;

  // A limit of 1 leaves just the head of the feed, where the new post must stand before all the
  // seeded ones.
  auto top = feed({{"limit", "1"}, {"locale", "ko"}})["data"]["lists"][0];
  EXPECT_EQ(top["article_id"], reply["data"]["article_id"]);
  EXPECT_EQ(top["title"], "새 게시글 테스트");
  EXPECT_EQ(top["content_lang"], "ko");
  EXPECT_EQ(top["place"], "吉林 延边 延吉 河南区");
  ASSERT_EQ(top["images"].size(), 1u);
  // The feed gives an address rather than the bare name, so the uploaded name is looked for inside
  // it.
  EXPECT_NE(top["images"][0].get<std::string>().find(image.get<std::string>()), std::string::npos);
  EXPECT_EQ(top["author_name"], "서연맘 Seoyeon");
}

}  // namespace
}  // namespace vorlane::dev::testing
