// Neighbourhood posts in both languages, with comments and likes.
#include <string>
#include <vector>

#include "community/community.hpp"

namespace vorlane::dev {

namespace {

// Seconds in a day; the timestamps here are whole seconds, so spans are written as multiples of
// this.
constexpr std::int64_t kDay = 86400;

// The same sequence on every platform.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  // Steps state_ by a fixed constant, mixes the result and maps it onto [lo, hi] with both ends
  // included: for between(0, 11) the remainder of z by 12 is the answer. hi must not be below lo,
  // as hi == lo - 1 would make the divisor zero. Each call uses up one step, so adding or removing
  // a draw changes the values drawn after it.
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return lo + static_cast<std::int64_t>(z % static_cast<std::uint64_t>(hi - lo + 1));
  }

 private:
  std::uint64_t state_;
};

struct Template {
  std::int64_t classId;
  std::string title;  // {p} becomes the place
  std::string body;
};

struct Place {
  std::int64_t areaId;
  std::string zh;
  std::string ko;
};

// Posts pick their place by position in this list, so inserting or reordering entries moves posts
// to other places.
const std::vector<Place> kPlaces = {
    {45062, "河南区", "하남구"}, {45066, "铁南区", "철남구"}, {45070, "延东区", "연동구"},
    {45057, "北大区", "북대구"}, {45064, "开发区", "개발구"}, {45071, "延西区", "연서구"},
    {45060, "发展区", "발전구"}, {45061, "公园区", "공원구"}, {1678, "龙井", "용정"},
    {1677, "珲春", "훈춘"},      {1672, "图们", "도문"},      {1675, "敦化", "돈화"},
};

const std::vector<Template> kChinese = {
    {23, "{p}哪里有好吃的冷面？", "刚搬来{p}，想找一家地道的延吉冷面，汤要酸甜冰爽的那种，求推荐！"},
    {22, "春天的帽儿山 · 모아산의 봄",
     "周末和家人去爬了帽儿山，金达莱开了一大片，山顶风很大，记得多穿一件。"},
    {24, "{p}有没有靠谱的家电维修？",
     "家里洗衣机脱水时响声很大，想找上门维修的师傅，联系电话13904331201，麻烦推荐一下。"},
    {21, "{p}本周六停水通知", "接物业通知，本周六上午 8 点到下午 4 点{p}部分小区停水检修，请提前储水。"},
    {25, "{p}烤肉店招服务员", "店里招两名服务员，会说朝鲜语优先，包吃，月休四天。有意者打电话15843351120。"},
    {26, "{p}两室一厅出租", "房子在{p}，六楼，采光好，家电齐全，拎包入住，月租 1200，可月付。"},
    {27, "{p}捡到一只橘猫", "昨晚在{p}小区门口捡到一只橘猫，很亲人，应该是谁家走丢的，主人请联系我。"},
    {28, "周末{p}羽毛球约球", "每周六下午在{p}体育馆打羽毛球，水平一般，欢迎新朋友加入，场地费 AA。"},
    {29, "{p}丢失一个黑色钱包",
     "今天中午在{p}公交站附近丢了黑色钱包，里面有身份证，拾到请联系 18743320931，必有酬谢。"},
    {23, "{p}新开的米肠店", "{p}新开了一家米肠店，老板是龙井人，米肠和血肠都很正宗，一份 25 元。"},
    {22, "阳台上种的辣椒熟了", "今年第一次在阳台种辣椒，结了好多，邻居们有需要的可以来拿。"},
    {24, "孩子上小学报名要准备什么？",
     "明年孩子在{p}上小学，想问问报名需要准备哪些材料，户口本和房产证都要吗？"},
    {21, "{p}道路施工绕行提示", "{p}主路施工到月底，早高峰很堵，建议绕行。"},
    {23, "延吉早市必吃清单", "水豆腐、打糕、米肠、煎饼，早上六点去人最少，记得带现金和袋子。"},
    {28, "{p}广场舞队招新", "每天晚上七点在{p}广场，跳朝鲜族舞和广场舞，欢迎阿姨们加入。"},
    {22, "今天的延吉下雪了", "早上出门发现外面白茫茫一片，路很滑，大家开车慢一点，注意安全。"},
    {26, "{p}求租一室户", "上班族求租{p}附近一室户，预算 900 以内，最好有暖气，联系我 13624458802。"},
    {27, "{p}找狗狗寄养", "国庆出门一周，想找{p}附近靠谱的狗狗寄养，小型犬，很乖。"},
    {25, "兼职家教 初中数学", "延边大学研究生，可辅导初中数学，{p}附近可上门，时间灵活。"},
    {24, "暖气不热找谁？", "我家在{p}，暖气一直不太热，物业说不归他们管，该打哪个电话？"},
    {23, "{p}朝鲜族拌饭推荐", "推荐{p}一家石锅拌饭，锅巴很香，酱料是自己做的，味道不错。"},
    {29, "捡到一串钥匙", "在{p}菜市场门口捡到一串钥匙，带一个小熊挂件，已交给门卫。"},
    {21, "医保年度缴费开始了", "城乡居民医保开始缴费，可以在手机上缴，{p}社区也可以代办。"},
    {22, "{p}邻居送的泡菜", "楼上阿姨送了一罐自己腌的辣白菜，太好吃了，这就是邻里之间的温暖吧。"},
};

const std::vector<Template> kKorean = {
    {23, "{p} 맛있는 냉면집 추천해 주세요",
     "{p}로 이사 왔는데 시원한 냉면집 어디가 좋을까요? 육수가 진한 곳이면 좋겠어요."},
    {22, "모아산 진달래가 활짝 폈어요", "주말에 가족이랑 모아산에 다녀왔어요. 진달래가 정말 예쁘게 폈네요."},
    {24, "{p} 컴퓨터 수리 잘하는 곳 있나요?",
     "노트북 화면이 안 켜져요. {p} 근처 수리점 아시는 분 연락 부탁드려요. 13800000003"},
    {21, "{p} 이번 주 단수 안내",
     "이번 주 토요일 오전 9시부터 {p} 일부 아파트 단수 예정입니다. 미리 물 받아 두세요."},
    {25, "{p} 한식당 주방 보조 구합니다",
     "주 5일, 점심 제공. 조선어와 중국어 가능하신 분 우대합니다. 연락처 15004335518"},
    {26, "{p} 원룸 월세 놓습니다", "{p} 원룸, 난방 잘 되고 가구 있어요. 월 1000위안, 바로 입주 가능."},
    {27, "{p}에서 강아지를 찾습니다", "하얀 말티즈, 빨간 목줄을 하고 있어요. 보신 분은 꼭 연락 주세요."},
    {28, "{p} 주말 등산 모임", "매주 일요일 아침 7시에 모여서 가까운 산에 올라요. 누구나 환영합니다."},
    {29, "{p} 버스에서 우산을 잃어버렸어요", "파란 장우산이에요. {p} 가는 버스에 두고 내렸어요."},
    {23, "연길 아침시장 맛집 모음", "두부, 찰떡, 순대, 전. 아침 일찍 가야 사람이 적어요."},
    {22, "첫눈이 왔어요", "아침에 일어나니 온 세상이 하얗네요. 길이 미끄러우니 조심하세요."},
    {24, "아이 유치원 추천 부탁드려요", "{p} 근처에 조선어로 수업하는 유치원 있을까요?"},
};

const std::vector<std::string> kCommentsZh = {
    "我也想知道，蹲一个",
    "河南区那家老字号不错 · 하남구 노포 추천",
    "谢谢分享！",
    "上周刚去过，确实好吃",
    "有需要的可以打我电话 13504332218",
    "楼主人真好",
    "已收藏",
    "这个价格挺合适的",
    "请问还在吗？",
    "支持一下",
    "周末一起去吧",
    "注意安全",
};
const std::vector<std::string> kCommentsKo = {
    "저도 궁금해요",
    "좋은 정보 감사합니다!",
    "지난주에 가봤는데 맛있었어요",
    "연락 주세요 13704339902",
    "저도 참여하고 싶어요",
    "조심하세요",
    "사진 예뻐요",
};

// Posts whose source is the service itself: some with a name but no picture, some with neither.
const std::vector<std::string> kEditors = {"延边生活编辑部", "社区管理员"};

}  // namespace

// Writes two rounds of 24 Chinese and 12 Korean posts, 72 in all with ids 3001 to 3072, each
// followed by its comments, and adds the likes last. The ids are fixed, so a second run needs
// emptied tables. Times hang on now; the other choices repeat for the same number of members.
void seedCommunity(Db& db, std::int64_t now) {
  Rng rng(20241015);
  // Authors are drawn as ids from 1 to this count, so the members must be seeded first and
  // numbered from 1 without gaps.
  const auto members = db.scalar("SELECT COUNT(*) FROM members").value_or(1);
  std::int64_t id = 3000;
  auto insertPost = [&](const Template& t, const Place& place, bool korean, int round) {
    ++id;
    auto replace = [&](std::string text) {
      const std::string& name = korean ? place.ko : place.zh;
      // Searches from the start after each replacement until no placeholder is left, which ends
      // only because no place name contains {p} itself.
      for (auto at = text.find("{p}"); at != std::string::npos; at = text.find("{p}"))
        text.replace(at, 3, name);
      return text;
    };
    // Drawn before the roll and dropped again for rolls 0 and 1, so that the outcome of the roll
    // does not shift the sequence.
    SqlValue member = rng.between(1, members);
    std::string author;
    std::int64_t showAvatar = 1;
    // Twelve equal chances: 0 leaves the post without member or name, 1 gives it an editor's name
    // without a member, 2 keeps the member but hides the avatar, and 3 to 11 are ordinary member
    // posts.
    auto roll = rng.between(0, 11);
    if (roll == 0) {
      member = nullptr;  // neither author nor avatar
    } else if (roll == 1) {
      member = nullptr;
      // Even ids take the first editor and odd ids the second; Korean posts have a single editor
      // name.
      author = korean ? "연변생활 편집부" : kEditors[static_cast<std::size_t>(id % 2)];
    } else if (roll == 2) {
      showAvatar = 0;
    }
    // The first post of the feed's oldest round stays near the top: it carries the long thread.
    auto created = now - rng.between(600, 40 * kDay) - round * 5 * kDay;
    // The braced values are evaluated left to right, which fixes the order of the draws for
    // pictures, views and likes. Three posts in ten get no picture and one in seven starts with no
    // likes. The like count is a bare number without rows in community_likes, and comment_count
    // stays 0 until addComments sets it.
    db.exec(
        "INSERT INTO community_posts (id, member_id, author_name, show_avatar, class_id, content_lang, "
        "title, "
        "body, place, area_id, image_count, view_count, like_count, comment_count, created_at, sort_time) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
        {id, member, author, showAvatar, t.classId, std::string(korean ? "ko" : "zh"), replace(t.title),
         replace(t.body), korean ? place.ko : place.zh, place.areaId,
         rng.between(0, 9) < 3 ? 0 : rng.between(1, 4), rng.between(20, 3000),
         rng.between(0, 6) == 0 ? 0 : rng.between(1, 60), created, created});
    return id;
  };
  auto addComments = [&](std::int64_t post, bool korean, int count, std::int64_t since) {
    const auto& pool = korean ? kCommentsKo : kCommentsZh;
    for (int n = 0; n < count; ++n) {
      SqlValue member = rng.between(1, members);
      auto text = pool[static_cast<std::size_t>(rng.between(0, static_cast<std::int64_t>(pool.size()) - 1))];
      // Only the 64-comment thread passes 20; numbering its comments tells apart texts that repeat
      // from the small pool and makes their order visible across pages.
      if (count > 20) text += " #" + std::to_string(n + 1);
      // Spreads the comments evenly and strictly between since and now. With 20 days and three
      // comments they fall 5, 10 and 15 days after since.
      db.exec("INSERT INTO community_comments (post_id, member_id, content, created_at) VALUES (?, ?, ?, ?)",
              {post, member, text, since + (now - since) * (n + 1) / (count + 1)});
    }
    // Stores the count beside the post, so it has to match the rows just inserted; a count of 0 is
    // written too.
    db.exec("UPDATE community_posts SET comment_count = ? WHERE id = ?", {std::int64_t{count}, post});
  };

  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < kChinese.size(); ++i) {
      // The second round starts five places further on, so a template comes back with another
      // place: template 0 uses entry 0, then entry 5. The remainder wraps the 24 templates around
      // the 12 places.
      const auto& place = kPlaces[(i + static_cast<std::size_t>(round) * 5) % kPlaces.size()];
      auto post = insertPost(kChinese[i], place, false, round);
      // One long thread, beyond the first page of comments.
      int count = round == 0 && i == 0 ? 64 : static_cast<int>(rng.between(0, 6));
      addComments(post, false, count, now - 20 * kDay);
    }
    for (std::size_t i = 0; i < kKorean.size(); ++i) {
      // A shift of seven here: in the second round template 0 uses entry 7 and template 5 wraps
      // round to entry 0.
      const auto& place = kPlaces[(i + static_cast<std::size_t>(round) * 7) % kPlaces.size()];
      auto post = insertPost(kKorean[i], place, true, round);
      addComments(post, true, static_cast<int>(rng.between(0, 5)), now - 20 * kDay);
    }
  }
  // The demo members already like a few posts.
  for (std::int64_t member = 1; member <= 5; ++member) {
    for (int n = 0; n < 4; ++n) {
      // id now holds the last post's number, so the draw covers both rounds and both languages.
      auto post = rng.between(3001, id);
      // The same member may draw a post twice. The repeat is ignored and exec then reports no row,
      // so like_count rises only together with a new like.
      if (db.exec("INSERT OR IGNORE INTO community_likes (member_id, post_id, created_at) VALUES (?, ?, ?)",
                  {member, post, now - rng.between(600, 10 * kDay)}) > 0) {
        db.exec("UPDATE community_posts SET like_count = like_count + 1 WHERE id = ?", {post});
      }
    }
  }
}

}  // namespace vorlane::dev
