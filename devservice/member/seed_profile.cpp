/*
 * Fills the wallets, community topics and local-life posts of the demo members from fixed tables.
 * Times are stored as ages and subtracted from the given now, so the data looks equally fresh
 * whenever it is seeded. Topics get fixed ids, while posts take theirs from the database. It uses
 * plain inserts without checking for existing rows, so it expects tables that do not hold this
 * data yet.
 */
#include "member/seed_profile.hpp"

#include <string>
#include <vector>

namespace vorlane::dev {

namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

// Balance and points must equal the sums of the ledger lines in seed_tools.cpp. Member 2, for
// instance, has 100 - 32 + 20 = 88.
struct Wallet {
  std::int64_t member;
  double balance;
  std::int64_t points;
};

// The demo members of the README; everyone else starts empty.
const std::vector<Wallet> kWallets = {
    {1, 1234.5, 860}, {2, 88, 120}, {3, 302.75, 2400}, {4, 0, 40}, {5, 15.2, 0},
};

// Only the region id is kept; the place name is worked out when the topic is read, unlike
// LifePost, which carries its own place text.
struct Topic {
  std::int64_t member;
  std::int64_t classId;
  std::int64_t region;
  std::string title;
  std::string body;
  // A count, not a list of files; above 0 the topic's record gets a cover.
  int images;
  std::int64_t age;  // seconds before now
};

// The position decides the id, so append new topics at the end; inserting one in the middle
// renumbers those after it.
const std::vector<Topic> kTopics = {
    {1, 2, 45062, "河南区哪里有好吃的冷面？", "刚搬来河南区，想找一家地道的冷面店，大家有推荐吗？", 1,
     2 * kDay},
    {1, 1, 45061, "周末公园区有跳蚤市场", "这周六上午九点在公园区广场，欢迎邻居们带闲置来交换。", 2,
     5 * kDay},
    {1, 3, 1678, "龙井的苹果梨熟了", "老家的苹果梨今年特别甜，有想尝尝的邻居可以联系我。", 0, 3 * kHour},
    {2, 1, 45060, "求推荐靠谱的搬家公司", "下个月从发展区搬到开发区，东西不多，求推荐。", 0, 9 * kDay},
    {2, 2, 45071, "延西区新开的咖啡店", "环境不错，拿铁也好喝，适合周末坐一坐。", 1, 1 * kDay},
    {3, 2, 45062, "하남구 맛집 추천해요", "하남구 시장 옆 순두부집이 정말 맛있어요. 가격도 착해요.", 1,
     4 * kDay},
    {3, 1, 45057, "아이 장난감 나눔합니다",
     "아이가 커서 안 쓰는 장난감을 나눔해요. 북대구에서 직접 가져가세요.", 2, 6 * kHour},
    {4, 3, 1677, "珲春的海鲜市场攻略", "早上六点去最新鲜，记得带现金和袋子。", 1, 12 * kDay},
    {5, 1, 45070, "연동구 헬스장 같이 다니실 분", "저녁 7시에 같이 운동하실 이웃 구해요.", 0, 2 * kDay},
};

// Has no id field, and region ends up in area_id. lang must agree with the language of title and
// body, since it is stored as given.
struct LifePost {
  std::int64_t member;
  std::int64_t classId;
  std::int64_t region;
  std::string place;
  std::string lang;
  std::string title;
  std::string body;
  // Seconds before now, as in Topic.
  std::int64_t age;
};

// Local-life posts of the demo members, shown in the community feed.
const std::vector<LifePost> kLifePosts = {
    {1, 23, 45062, "吉林 延边 延吉 河南区", "zh", "河南区新开的米肠店",
     "味道很正宗，老板是龙井人，周末人多要排队。", 3 * kDay},
    {1, 29, 45061, "吉林 延边 延吉 公园区", "zh", "公园区捡到一串钥匙",
     "今天早上在公园区门口捡到的，失主请联系我。", 7 * kHour},
    {2, 22, 1678, "吉林 延边 龙井", "zh", "龙井周末赶集", "每周日上午的集市，蔬菜水果都很新鲜。", 2 * kDay},
    {3, 27, 45057, "지린성 연변 연길 북대구", "ko", "강아지 산책 친구 구해요",
     "북대구 공원에서 저녁마다 산책해요.", 1 * kDay},
};

}  // namespace

void seedProfile(Db& db, std::int64_t now) {
  for (const auto& wallet : kWallets) {
    db.exec("INSERT INTO member_wallets (member_id, balance, points) VALUES (?, ?, ?)",
            {wallet.member, wallet.balance, wallet.points});
  }
  // Incremented before use, so the nine topics become 7001 to 7009.
  std::int64_t id = 7000;
  for (const auto& topic : kTopics) {
    // One moment serves as creation, update and sort time, as for a topic never edited or bumped.
    // An age of 2 * kDay puts it 172800 seconds before now.
    auto at = now - topic.age;
    db.exec(
        "INSERT INTO community_topics (id, member_id, class_id, region_id, title, body, image_count, "
        "created_at, updated_at, sort_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {++id, topic.member, topic.classId, topic.region, topic.title, topic.body, std::int64_t{topic.images},
         at, at, at});
  }
  // The id column is left out, so the database numbers these posts.
  for (const auto& post : kLifePosts) {
    auto at = now - post.age;
    db.exec(
        "INSERT INTO community_posts (member_id, class_id, content_lang, title, body, place, area_id, "
        "created_at, sort_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {post.member, post.classId, post.lang, post.title, post.body, post.place, post.region, at, at});
  }
}

}  // namespace vorlane::dev
