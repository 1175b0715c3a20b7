/*
 * Holds the feed's tables, its category list and the conversion of post rows into JSON. Callers
 * run a query built on kPostSelect and hand each stepped row to postRecord or articleRecord, which
 * read it by the positions in Col. Posts without uploaded photos get links to SVG pictures, which
 * the image endpoint here draws from the numbers in the URL without touching the database.
 */
#include <httplib.h>

#include <sstream>

#include "auth/members.hpp"
#include "community/community.hpp"
#include "infra/html_text.hpp"
#include "market/uploads.hpp"

namespace vorlane::dev {

namespace {

// Keep in step with kSchema: a table missing here survives dropCommunitySchema.
constexpr std::string_view kTables[] = {"community_posts", "community_comments", "community_likes"};

// The like and comment counts on a post repeat what the other two tables hold, so code that adds
// or removes such rows must adjust the counter in the same transaction. The primary key of
// community_likes allows one like per member and post, which INSERT OR IGNORE relies on. The sort
// index follows the feed's order, sort_time and then id, both descending.
constexpr std::string_view kSchema[] = {
    // member_id is NULL for posts the service itself carries; author_name then names the source.
    R"(CREATE TABLE IF NOT EXISTS community_posts (
      id INTEGER PRIMARY KEY, member_id INTEGER, author_name TEXT NOT NULL DEFAULT '',
      show_avatar INTEGER NOT NULL DEFAULT 1, class_id INTEGER NOT NULL, content_lang TEXT NOT NULL,
      title TEXT NOT NULL, body TEXT NOT NULL, place TEXT NOT NULL, area_id INTEGER NOT NULL DEFAULT 0,
      image_count INTEGER NOT NULL DEFAULT 0, view_count INTEGER NOT NULL DEFAULT 0,
      like_count INTEGER NOT NULL DEFAULT 0, comment_count INTEGER NOT NULL DEFAULT 0,
      created_at INTEGER NOT NULL, sort_time INTEGER NOT NULL))",
    "CREATE INDEX IF NOT EXISTS community_posts_sort ON community_posts (sort_time DESC, id DESC)",
    "CREATE INDEX IF NOT EXISTS community_posts_member ON community_posts (member_id, sort_time)",
    R"(CREATE TABLE IF NOT EXISTS community_comments (
      id INTEGER PRIMARY KEY, post_id INTEGER NOT NULL, member_id INTEGER, author_name TEXT NOT NULL DEFAULT '',
      content TEXT NOT NULL, created_at INTEGER NOT NULL))",
    "CREATE INDEX IF NOT EXISTS community_comments_post ON community_comments (post_id, created_at DESC)",
    R"(CREATE TABLE IF NOT EXISTS community_likes (
      member_id INTEGER NOT NULL, post_id INTEGER NOT NULL, created_at INTEGER NOT NULL,
      PRIMARY KEY (member_id, post_id)))",
};

// The order here is the order shown to readers, which is why 22 comes before 21.
const std::vector<CommunityClass> kClasses = {
    {22, "邻里生活", "동네생활"},  {21, "本地资讯", "지역 소식"}, {23, "美食探店", "맛집 탐방"},
    {24, "求助问答", "도움 요청"}, {25, "招聘求职", "구인구직"},  {26, "房屋租售", "부동산"},
    {27, "宠物", "반려동물"},      {28, "活动聚会", "모임·행사"}, {29, "失物招领", "분실물 센터"},
};

// Column positions in kPostSelect. The two must change together: a column added in the middle of
// the SELECT shifts each later value here, and nothing at compile time would notice.
enum Col {
  kId,
  kMemberId,
  kAuthorName,
  kShowAvatar,
  kClassId,
  kContentLang,
  kTitle,
  kBody,
  kPlace,
  kImageCount,
  kViews,
  kLikes,
  kComments,
  kCreatedAt,
  kSortTime,
  kNickname,
  kTruename,
  kStoreName,
  kUsername,
  kPhotos
};

// The first characters of a text, whole UTF-8 sequences only.
std::string excerpt(const std::string& text, std::size_t chars) {
  std::size_t i = 0;
  std::size_t count = 0;
  while (i < text.size() && count < chars) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the sequence. With a limit of 2, a text of three Hangul
    // syllables (9 bytes) stops at i = 6 and gets an ellipsis. A sequence cut off at the end
    // pushes i past the size, and the text is then returned whole.
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++count;
  }
  return i < text.size() ? text.substr(0, i) + "…" : text;
}

// A stored author_name wins; otherwise the first non-empty of nickname, truename and store name is
// used. An empty result tells the record builders to leave the field out.
std::string authorOf(const Statement& row) {
  if (!row.text(kAuthorName).empty()) return row.text(kAuthorName);
  for (auto col : {kNickname, kTruename, kStoreName}) {
    if (!row.text(col).empty()) return row.text(col);
  }
  return "";
}

// Empty for posts without a member and for those with show_avatar set to 0, so the avatar field is
// then omitted.
std::string avatarOf(const Statement& row, const std::string& origin) {
  if (row.isNull(kMemberId) || row.i64(kShowAvatar) == 0) return "";
  return avatarUrl(origin, row.i64(kMemberId));
}

// Uploaded photos take precedence over drawn pictures. The photos column is a comma-joined list in
// position order, so "a.jpg,b.jpg" gives two upload links. This relies on names without commas.
std::vector<std::string> imagesOf(const Statement& row, const std::string& origin) {
  std::vector<std::string> out;
  auto photos = row.text(kPhotos);
  std::size_t start = 0;
  while (start < photos.size()) {
    auto comma = photos.find(',', start);
    if (comma == std::string::npos) comma = photos.size();
    out.push_back(uploadUrl(origin, photos.substr(start, comma - start)));
    start = comma + 1;
  }
  if (!out.empty()) return out;
  // Without uploads, image_count decides how many drawn pictures to link. Post 7 in class 23 with
  // a count of 2 gives /img/life/23/7-1.svg and 7-2.svg, a form that the route in
  // registerCommunityImages must keep matching.
  for (std::int64_t n = 1; n <= row.i64(kImageCount); ++n) {
    out.push_back(origin + "/img/life/" + std::to_string(row.i64(kClassId)) + "/" +
                  std::to_string(row.i64(kId)) + "-" + std::to_string(n) + ".svg");
  }
  return out;
}

std::string className(std::int64_t id, bool korean) {
  auto* c = findCommunityClass(id);
  return c ? (korean ? c->ko : c->zh) : "";
}

// Mixes both numbers in unsigned arithmetic, where overflow wraps by definition, then reduces to
// 0..359. The same pair gives the same hue, so a picture looks alike on each request.
int hueOf(std::int64_t a, std::int64_t b) {
  auto h = static_cast<std::uint64_t>(a) * 2246822519u + static_cast<std::uint64_t>(b) * 3266489917u;
  return static_cast<int>(h % 360);
}

// A landscape card: sky, hills, a sun and the post number; pictures for seeded posts.
std::string lifeSvg(int classId, std::int64_t post, int index) {
  int hue = hueOf(post, index);
  // Lands in 80..519, which keeps the sun of radius 46 inside the 600 wide card. Post 1, index 1
  // gives 37 + 11 = 48, so x is 128.
  int sun = 80 + static_cast<int>((post * 37 + index * 11) % 440);
  std::ostringstream svg;
  svg << R"(<svg xmlns="http://www.w3.org/2000/svg" width="600" height="400" viewBox="0 0 600 400">)"
      << "<rect width=\"600\" height=\"400\" fill=\"hsl(" << hue << ",60%,78%)\"/>"
      << "<circle cx=\"" << sun << "\" cy=\"110\" r=\"46\" fill=\"hsl(" << (hue + 180) % 360
      << ",80%,88%)\"/>"
      << "<path d=\"M0 300 Q150 " << 180 + classId % 7 * 10 << " 300 290 T600 260 V400 H0z\" fill=\"hsl("
      << (hue + 30) % 360 << ",45%,45%)\"/>"
      << "<path d=\"M0 340 Q200 280 380 330 T600 320 V400 H0z\" fill=\"hsl(" << (hue + 60) % 360
      << ",40%,32%)\"/>"
      << R"(<text x="300" y="385" font-family="sans-serif" font-size="20" fill="#fff" text-anchor="middle">)"
      << "No." << post << " · " << index << "</text></svg>";
  return svg.str();
}

}  // namespace

void createCommunitySchema(Db& db) {
  for (auto sql : kSchema) db.exec(sql);
}

void dropCommunitySchema(Db& db) {
  // Names from the fixed list above, never from a request.
  for (auto table : kTables) db.exec("DROP TABLE IF EXISTS " + std::string(table));
}

const std::vector<CommunityClass>& communityClasses() { return kClasses; }

// The pointer refers to an element of the constant list and stays valid while the program runs; an
// unknown id gives nullptr, which callers must check.
const CommunityClass* findCommunityClass(std::int64_t id) {
  for (const auto& c : kClasses) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

std::string writtenLanguage(const std::string& text) {
  // Hangul syllables U+AC00..U+D7AF are EA B0 80 .. ED 9E AF in UTF-8.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    auto a = static_cast<unsigned char>(text[i]);
    auto b = static_cast<unsigned char>(text[i + 1]);
    // Continuation bytes lie in 80..BF, so these values match only at the start of a sequence. One
    // syllable is enough: a mostly Chinese text with a single Hangul word is "ko", while text
    // without any, Latin included, is "zh".
    if ((a == 0xEA && b >= 0xB0) || a == 0xEB || a == 0xEC || (a == 0xED && b < 0x9F)) return "ko";
  }
  return "zh";
}

// LEFT JOIN keeps posts whose member_id is NULL. The inner SELECT sorts the photos before
// group_concat joins them, so the first name becomes the cover. The text ends in a space because
// callers append their WHERE directly.
const char* const kPostSelect =
    "SELECT p.id, p.member_id, p.author_name, p.show_avatar, p.class_id, p.content_lang, p.title, p.body, "
    "p.place, p.image_count, p.view_count, p.like_count, p.comment_count, p.created_at, p.sort_time, "
    "m.nickname, m.truename, m.store_name, m.username, "
    "(SELECT group_concat(name, ',') FROM (SELECT name FROM photos WHERE owner = 'life' AND owner_id = p.id "
    "  ORDER BY position)) "
    "FROM community_posts p LEFT JOIN members m ON m.id = p.member_id ";

// Reads the current row, so the caller must have stepped it successfully. Fields without a value,
// such as cover, author_name and avatar, are left out instead of being sent empty. Here
// member_name is the username, and author_name is the name to display.
json postRecord(const Statement& row, const std::string& origin, bool korean, bool liked) {
  auto images = imagesOf(row, origin);
  json record = {{"article_id", row.i64(kId)},
                 {"title", row.text(kTitle)},
                 {"desc", excerpt(row.text(kBody), 60)},
                 {"place", row.text(kPlace)},
                 {"class_id", row.i64(kClassId)},
                 {"class_name", className(row.i64(kClassId), korean)},
                 {"source_type", "life"},
                 {"identity", "local_life"},
                 {"content_lang", row.text(kContentLang)},
                 {"sort_time", row.i64(kSortTime)},
                 {"created_at", row.i64(kCreatedAt)},
                 {"page_view", row.i64(kViews)},
                 {"like_count", row.i64(kLikes)},
                 {"comment_count", row.i64(kComments)},
                 {"liked", liked ? 1 : 0},
                 {"images", images}};
  if (!images.empty()) record["cover"] = images.front();
  auto author = authorOf(row);
  if (!author.empty()) record["author_name"] = author;
  if (!row.isNull(kMemberId)) {
    record["member_id"] = row.i64(kMemberId);
    record["member_name"] = row.text(kUsername);
  }
  auto avatar = avatarOf(row, origin);
  if (!avatar.empty()) record["avatar"] = avatar;
  return record;
}

// Same source values as postRecord under different keys: member_name carries the display name
// here, and each image is an object with image_url.
json articleRecord(const Statement& row, const std::string& origin, bool korean, bool liked) {
  json images = json::array();
  for (const auto& url : imagesOf(row, origin)) images.push_back({{"image_url", url}});
  json record = {{"article_id", row.i64(kId)},
                 {"article_title", row.text(kTitle)},
                 {"article_abstract", excerpt(row.text(kBody), 60)},
                 {"article_content", "<p>" + escapeHtml(row.text(kBody)) + "</p>"},
                 {"article_images", std::move(images)},
                 {"location", row.text(kPlace)},
                 {"class_id", row.i64(kClassId)},
                 {"class_name", className(row.i64(kClassId), korean)},
                 {"content_lang", row.text(kContentLang)},
                 {"article_publish_time", row.i64(kSortTime)},
                 {"article_click", row.i64(kViews)},
                 {"article_like_count", row.i64(kLikes)},
                 {"article_comment_count", row.i64(kComments)},
                 {"viewer_liked", liked ? 1 : 0}};
  auto author = authorOf(row);
  if (!author.empty()) record["member_name"] = author;
  auto avatar = avatarOf(row, origin);
  if (!avatar.empty()) record["member_avatar"] = avatar;
  return record;
}

void registerCommunityImages(httplib::Server& http) {
  // The digit limits in the pattern keep stoi and stoll within range. Any matching numbers yield a
  // picture, whether or not such a post exists.
  http.Get(R"(/img/life/(\d{1,3})/(\d{1,9})-(\d{1,2})\.svg)", [](const httplib::Request& req,
                                                                 httplib::Response& res) {
    // The picture depends on the URL alone, so caching it for a day cannot show stale content.
    res.set_header("Cache-Control", "public, max-age=86400");
    res.set_content(lifeSvg(std::stoi(req.matches[1]), std::stoll(req.matches[2]), std::stoi(req.matches[3])),
                    "image/svg+xml");
  });
}

}  // namespace vorlane::dev
