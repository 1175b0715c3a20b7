// The market's seed: the region tree, categories and items, and the demo members' favourites
// with their notices (one step: both draw from the sequence member by member).
#include <cmath>
#include <string>
#include <vector>

#include "market/regions.hpp"
#include "market/wiring.hpp"

namespace vorlane::dev {

namespace {

constexpr std::int64_t kDay = 86400;

// One text in both languages, Chinese first; the initialisers below rely on that order.
struct Pair {
  std::string zh;
  std::string ko;
};

struct Region {
  std::int64_t id;
  std::int64_t parent;
  std::string zh;
  std::string ko;
};

// The parent 129 is not inserted by this seed, which is what makes regionTree treat these rows as
// towns.
const std::vector<Region> kTowns = {
    {1671, 129, "和龙", "화룡"}, {1672, 129, "图们", "도문"}, {1673, 129, "安图县", "안도"},
    {1674, 129, "延吉", "연길"}, {1675, 129, "敦化", "돈화"}, {1676, 129, "汪清县", "왕청"},
    {1677, 129, "珲春", "훈춘"}, {1678, 129, "龙井", "용정"},
};

// Ids are handed out in this order, starting at 45057. The 18 entries end at 45074, and
// pickHomeRegion relies on that range, so a change in length has to be made there too.
const std::vector<Pair> kYanjiDistricts = {
    {"北大区", "북대구"}, {"朝阳川", "조양천"},     {"大成村", "대성촌"}, {"发展区", "발전구"},
    {"公园区", "공원구"}, {"河南区", "하남구"},     {"金达莱", "진달래"}, {"开发区", "개발구"},
    {"天池路", "천지로"}, {"铁南区", "철남구"},     {"小河龙", "소하룡"}, {"小营乡", "소영향"},
    {"延大区", "연대구"}, {"延东区", "연동구"},     {"延西区", "연서구"}, {"依兰镇", "의란진"},
    {"中心区", "중심구"}, {"其他地区", "기타지역"},
};

struct Category {
  std::int64_t id;
  Pair name;
};

// Ids and names mirror the top level of the publishing tree. An id missing here would leave
// published items pointing at no category.
const std::vector<Category> kCategories = {
    {101, {"手机数码", "휴대폰·디지털"}},   {102, {"电脑办公", "컴퓨터·사무"}},
    {103, {"家用电器", "가전제품"}},        {104, {"家具家居", "가구·인테리어"}},
    {105, {"服饰鞋包", "의류·잡화"}},       {106, {"母婴用品", "유아용품"}},
    {107, {"运动户外", "스포츠·아웃도어"}}, {108, {"图书教材", "도서·교재"}},
    {109, {"美妆个护", "뷰티·미용"}},       {110, {"乐器文玩", "악기·취미"}},
    {111, {"车辆出行", "차량·이동수단"}},   {112, {"食品特产", "식품·특산물"}},
};

struct Product {
  std::int64_t category;
  Pair title;
  double price;
};

// The price is a base that each listing varies. The list's length fixes the range of item ids: 63
// products in three rounds give 1001 to 1189, the range seedFavoritesAndNotices draws from.
const std::vector<Product> kProducts = {
    {101, {"苹果手机 iPhone 13 128G", "아이폰 13 128G"}, 2600},
    {101, {"华为 Mate 40 Pro 手机", "화웨이 Mate 40 Pro 휴대폰"}, 1800},
    {101, {"小米手环 7", "샤오미 미밴드 7"}, 90},
    {101, {"iPad 第九代 64G", "아이패드 9세대 64G"}, 1500},
    {101, {"索尼 WH-1000XM4 降噪耳机", "소니 WH-1000XM4 노이즈캔슬링 헤드폰"}, 950},
    {101, {"佳能 EOS 200D 单反相机", "캐논 EOS 200D DSLR 카메라"}, 2200},
    {102, {"联想小新 Pro 14 笔记本", "레노버 샤오신 Pro 14 노트북"}, 3200},
    {102, {"戴尔 27 寸显示器", "델 27인치 모니터"}, 700},
    {102, {"惠普激光打印机", "HP 레이저 프린터"}, 450},
    {102, {"机械键盘 青轴", "기계식 키보드 청축"}, 160},
    {102, {"人体工学办公椅", "인체공학 사무용 의자"}, 380},
    {103, {"海尔冰箱 双开门 460L", "하이얼 양문형 냉장고 460L"}, 1600},
    {103, {"美的滚筒洗衣机 10kg", "메이디 드럼 세탁기 10kg"}, 1100},
    {103, {"格力空调 1.5 匹", "거리 에어컨 1.5마력"}, 1300},
    {103, {"九阳豆浆机", "주양 두유 제조기"}, 120},
    {103, {"戴森吹风机", "다이슨 헤어드라이어"}, 1400},
    {103, {"电饭煲 福库 韩国产", "쿠쿠 전기밥솥"}, 380},
    {104, {"实木桌椅一套 四人位", "원목 식탁 책상 의자 세트 4인용"}, 850},
    {104, {"三人布艺沙发", "3인용 패브릭 소파"}, 900},
    {104, {"宜家书架 白色", "이케아 책장 화이트"}, 150},
    {104, {"1.8 米双人床 带床垫", "1.8m 더블 침대 매트리스 포함"}, 1200},
    {104, {"儿童学习桌", "어린이 책상"}, 320},
    {104, {"落地灯 北欧风", "북유럽풍 스탠드 조명"}, 110},
    {105, {"波司登羽绒服 女款 L", "보스덩 여성 패딩 L"}, 420},
    {105, {"耐克 Air Force 1 运动鞋 42 码", "나이키 에어포스1 운동화 270"}, 380},
    {105, {"蔻驰手提包", "코치 핸드백"}, 650},
    {105, {"韩服 女童 110 码", "여아 한복 110"}, 180},
    {105, {"男士羊毛大衣", "남성 울 코트"}, 500},
    {106, {"好孩子婴儿推车", "굿베이비 유모차"}, 480},
    {106, {"儿童安全座椅", "어린이 카시트"}, 560},
    {106, {"婴儿床 实木", "원목 아기 침대"}, 400},
    {106, {"乐高积木 城市系列", "레고 시티 시리즈"}, 260},
    {106, {"吸奶器 电动", "전동 유축기"}, 300},
    {107, {"捷安特自行车 山地车", "자이언트 자전거 MTB"}, 1100},
    {107, {"跑步机 家用折叠", "가정용 접이식 러닝머신"}, 1500},
    {107, {"滑雪板 含固定器", "스노보드 바인딩 포함"}, 1300},
    {107, {"露营帐篷 四人", "4인용 캠핑 텐트"}, 420},
    {107, {"羽毛球拍 尤尼克斯", "요넥스 배드민턴 라켓"}, 280},
    {107, {"哑铃 可调节 20kg", "조절식 덤벨 20kg"}, 200},
    {108, {"高考复习资料 全套", "대입 수험서 전집"}, 120},
    {108, {"朝鲜语教材 延边大学", "연변대학 조선어 교재"}, 60},
    {108, {"儿童绘本 30 本", "어린이 그림책 30권"}, 150},
    {108, {"金庸全集 三联版", "김용 무협소설 전집"}, 480},
    {108, {"考研英语 真题", "대학원 입시 영어 기출"}, 45},
    {109, {"雪花秀 套装 未拆封", "설화수 세트 미개봉"}, 600},
    {109, {"兰芝 睡眠面膜", "라네즈 슬리핑 마스크"}, 80},
    {109, {"飞利浦电动牙刷", "필립스 전동칫솔"}, 220},
    {109, {"后 天气丹 套盒", "후 천기단 세트"}, 900},
    {110, {"雅马哈 电子琴", "야마하 전자 키보드"}, 850},
    {110, {"民谣吉他 41 寸", "어쿠스틱 기타 41인치"}, 400},
    {110, {"伽倻琴 朝鲜族传统乐器", "가야금 전통 악기"}, 1800},
    {110, {"长鼓 表演用", "공연용 장구"}, 650},
    {110, {"邮票收藏册", "우표 수집 앨범"}, 300},
    {111, {"二手车 大众捷达 2015 款", "중고차 폭스바겐 제타 2015년식"}, 32000},
    {111, {"电动车 雅迪 48V", "야디 전동 스쿠터 48V"}, 1200},
    {111, {"儿童自行车 16 寸", "어린이 자전거 16인치"}, 180},
    {111, {"汽车儿童座椅", "차량용 카시트"}, 300},
    {111, {"冬季雪地轮胎 四条", "겨울용 스노우 타이어 4개"}, 1600},
    {112, {"延边大米 10 斤", "연변 쌀 5kg"}, 55},
    {112, {"自制辣白菜 5 斤", "수제 배추김치 2.5kg"}, 60},
    {112, {"长白山 蜂蜜", "백두산 꿀"}, 120},
    {112, {"延边黄牛肉干", "연변 황소 육포"}, 98},
    {112, {"苹果梨 一箱", "사과배 한 상자"}, 70},
};

// Each condition is used twice in a listing, as the prefix of the title and as the opening of the
// body.
const std::vector<Pair> kConditions = {
    {"九成新", "거의 새것"},        {"95新", "상태 아주 좋음"},         {"几乎全新", "미개봉급"},
    {"八成新", "사용감 조금 있음"}, {"正常使用痕迹", "생활 기스 있음"},
};

const std::vector<Pair> kReasons = {
    {"搬家清理，便宜出", "이사 때문에 저렴하게 정리합니다"},
    {"换了新的，旧的闲置了", "새 제품으로 바꿔서 내놓아요"},
    {"买来没怎么用", "사놓고 거의 안 썼어요"},
    {"孩子长大了用不上", "아이가 커서 더 이상 안 써요"},
    {"出国前处理", "출국 전에 정리합니다"},
    {"朋友送的，用不上", "선물 받았는데 쓸 일이 없어요"},
};

const std::vector<Pair> kExtras = {
    {"可小刀", "네고 조금 가능해요"},
    {"不议价，谢谢", "가격 흥정은 사절합니다"},
    {"有意私聊", "관심 있으시면 채팅 주세요"},
    {"延吉市内可送货", "연길 시내 배달 가능"},
    {"配件齐全，有发票", "구성품 모두 있고 영수증 있어요"},
};

struct Notice {
  std::string category;
  Pair title;
  Pair preview;
};

// Every demo member gets all ten, in this order; only the time and the unread flag are drawn.
const std::vector<Notice> kNotices = {
    {"system",
     {"账号安全提醒", "계정 보안 알림"},
     {"您的账号在新的桌面设备上登录。", "새 데스크톱 기기에서 로그인되었습니다."}},
    {"system",
     {"服务条款更新", "이용약관 업데이트"},
     {"我们更新了服务条款和隐私政策，请查阅。", "이용약관과 개인정보 처리방침이 변경되었습니다."}},
    {"interaction",
     {"有人收藏了你的商品", "누군가 내 상품을 찜했어요"},
     {"你发布的闲置被 3 位邻居收藏。", "내 중고 상품을 이웃 3명이 찜했어요."}},
    {"interaction",
     {"新的留言", "새 댓글"},
     {"请问还在吗？可以便宜点吗？", "아직 판매 중인가요? 조금 깎아주실 수 있나요?"}},
    {"activity",
     {"周末跳蚤市场", "주말 벼룩시장"},
     {"本周六在延吉人民公园举办邻里跳蚤市场。", "이번 주 토요일 연길 인민공원에서 벼룩시장이 열려요."}},
    {"activity",
     {"新人积分礼包", "신규 회원 포인트 선물"},
     {"完成首次交易即可领取 200 积分。", "첫 거래를 완료하면 200포인트를 드려요."}},
    {"mall",
     {"订单已发货", "주문이 발송되었습니다"},
     {"您购买的延边大米 5kg 已发货。", "주문하신 연변 쌀 5kg이 발송되었습니다."}},
    {"mall",
     {"优惠券即将到期", "쿠폰 만료 예정"},
     {"您有一张满 100 减 10 的优惠券将于 3 天后到期。",
      "100위안 이상 10위안 할인 쿠폰이 3일 후 만료됩니다."}},
    {"community",
     {"你的帖子有新回复", "게시글에 새 댓글"},
     {"河南区哪里有好吃的冷面？", "하남구 맛있는 냉면집 어디예요?"}},
    {"community",
     {"邻居点赞了你的帖子", "이웃이 게시글에 좋아요를 눌렀어요"},
     {"你的帖子《春天的帽儿山》获得 12 个赞。", "게시글 ‘봄의 모아산’이 좋아요 12개를 받았어요."}},
};

// One sort counter runs through both loops, so towns take 1 to 8 and districts 9 to 26.
void seedRegions(Db& db) {
  int sort = 0;
  for (const auto& town : kTowns) {
    db.exec("INSERT INTO regions (id, parent_id, name_zh, name_ko, sort) VALUES (?, ?, ?, ?, ?)",
            {town.id, town.parent, town.zh, town.ko, std::int64_t{++sort}});
  }
  std::int64_t id = 45057;
  for (const auto& district : kYanjiDistricts) {
    // The parent 1674 is Yanji's id in kTowns; the two must stay equal or the districts lose their
    // town.
    db.exec("INSERT INTO regions (id, parent_id, name_zh, name_ko, sort) VALUES (?, 1674, ?, ?, ?)",
            {id++, district.zh, district.ko, std::int64_t{++sort}});
  }
}

void seedCategories(Db& db) {
  std::int64_t sort = 0;
  for (const auto& c : kCategories) {
    db.exec("INSERT INTO categories (id, name_zh, name_ko, sort) VALUES (?, ?, ?, ?)",
            {c.id, c.name.zh, c.name.ko, ++sort});
  }
}

// Rounds more coarsely as prices grow: to halves below 20, whole numbers below 200, tens below
// 5000 and steps of 500 from there. So 12.3 becomes 12.5, 1434 becomes 1430 and 27840 becomes
// 28000.
double roundPrice(double price) {
  if (price < 20) return std::round(price * 2) / 2;
  if (price < 200) return std::round(price);
  if (price < 5000) return std::round(price / 10) * 10;
  return std::round(price / 500) * 500;
}

// Expects the regions to be seeded already, since the names are read without testing whether a row
// came back.
Pair regionName(Db& db, std::int64_t region) {
  auto stmt = db.prepare("SELECT name_zh, name_ko FROM regions WHERE id = ?");
  stmt.bindAll({region});
  stmt.step();
  return {stmt.text(0), stmt.text(1)};
}

// Reproducible only while the draws keep their number and order: adding, removing or moving one
// changes all later listings. Some draws are conditional, such as the language draw, which books
// skip. Members and regions must be in the database first.
void seedItems(Db& db, SeedRandom& rng, std::int64_t now) {
  const auto memberCount = db.scalar("SELECT COUNT(*) FROM members").value_or(0);
  std::int64_t id = 1000;
  // Three listings of every product, 189 in all.
  for (int round = 0; round < 3; ++round) {
    for (const auto& product : kProducts) {
      // Raised before use, so the first item is 1001.
      ++id;
      // About one listing in ten belongs to members 1 to 5, the ones who also get favourites and
      // notices; the rest are spread over the others. This takes member ids to run from 1 to the
      // count without gaps.
      auto member = rng.between(0, 9) == 0 ? rng.between(1, 5) : rng.between(6, memberCount);
      auto region = pickHomeRegion(rng);
      auto place = regionName(db, region);
      const auto& condition = rng.pick(kConditions);
      const auto& reason = rng.pick(kReasons);
      const auto& extra = rng.pick(kExtras);
      // Books are listed by Chinese-writing sellers only, so a Korean-only
      // filter finds none there.
      bool korean = product.category != 108 && rng.between(0, 9) < 4;
      // Both languages are filled in for each listing, whichever one is recorded as its content
      // language.
      Pair title = {condition.zh + " " + product.title.zh, condition.ko + " " + product.title.ko};
      Pair body = {condition.zh + "，" + reason.zh + "。" + place.zh + "自取，" + extra.zh + "。",
                   condition.ko + ". " + reason.ko + ". " + place.ko + "에서 직거래, " + extra.ko + "."};
      // Between 55 and 115 percent of the base price: a base of 2600 at 55 percent gives 1430,
      // which rounding leaves unchanged.
      auto price = roundPrice(product.price * static_cast<double>(rng.between(55, 115)) / 100.0);
      // Listed between ten minutes and 45 days ago.
      auto added = now - rng.between(600, 45 * kDay);
      // About a quarter are moved up the latest list by one to ten days, but to no later than a
      // minute ago: an item added two days ago with a five-day shift lands at now - 60.
      auto sortTime =
          rng.between(0, 3) == 0 ? std::min(now - 60, added + rng.between(kDay, 10 * kDay)) : added;
      // Of 100 equally likely rolls, 0 to 74 are available, 75 to 86 reserved and 87 to 99 sold.
      auto roll = rng.between(0, 99);
      std::string status = roll < 75 ? "available" : roll < 87 ? "reserved" : "sold";
      std::int64_t soldAt = 0;
      // About half the sales fall within the last three days, inside the week that the default
      // list still shows; the others are dated one day after listing. Unsold items keep 0.
      if (status == "sold") soldAt = rng.between(0, 1) ? now - rng.between(3600, 3 * kDay) : added + kDay;
      // The braces evaluate their values from left to right, so the draws for clicks, favourites
      // and images happen in a fixed order. The favourite count starts at a drawn number that no
      // rows in favorites stand behind.
      db.exec(
          "INSERT INTO items (id, common_id, member_id, category_id, region_id, content_lang, title_zh, "
          "title_ko, "
          "body_zh, body_ko, price, trade_status, sold_at, click_count, favorite_count, image_count, "
          "added_at, "
          "sort_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {id, id + 500000, member, product.category, region, std::string(korean ? "ko" : "zh"), title.zh,
           title.ko, body.zh, body.ko, price, status, soldAt, rng.between(8, 900), rng.between(0, 25),
           rng.between(2, 5), added, sortTime});
    }
  }
}

// Needs the items in place, because their counters are updated. Favourites and notices alternate
// member by member, so splitting this into two passes would change the drawn values.
void seedFavoritesAndNotices(Db& db, SeedRandom& rng, std::int64_t now) {
  for (std::int64_t member = 1; member <= 5; ++member) {
    for (int n = 0; n < 6; ++n) {
      auto item = rng.between(1001, 1189);
      // The same item can be drawn twice for a member; the repeat is ignored and leaves the
      // counter alone, so a member may end up with fewer than six. The time is drawn either way,
      // which keeps the sequence independent of duplicates.
      if (db.exec("INSERT OR IGNORE INTO favorites (member_id, item_id, created_at) VALUES (?, ?, ?)",
                  {member, item, now - rng.between(3600, 20 * kDay)}) > 0) {
        db.exec("UPDATE items SET favorite_count = favorite_count + 1 WHERE id = ?", {item});
      }
    }
    for (const auto& notice : kNotices) {
      // Dated from ten minutes to 14 days ago. About one in three is stored as read, that is with
      // unread 0.
      db.exec(
          "INSERT INTO notices (member_id, category, title_zh, title_ko, preview_zh, preview_ko, created_at, "
          "unread) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          {member, notice.category, notice.title.zh, notice.title.ko, notice.preview.zh, notice.preview.ko,
           now - rng.between(600, 14 * kDay), rng.between(0, 2) == 0 ? std::int64_t{0} : std::int64_t{1}});
    }
  }
}

}  // namespace

// Seven in ten get one of the 18 districts, 45057 to 45074. The others get a town from kTowns,
// which includes Yanji itself, so a home region may be a town as well as a district.
std::int64_t pickHomeRegion(SeedRandom& random) {
  if (random.between(0, 9) < 7) return 45057 + random.between(0, 17);
  return random.pick(kTowns).id;
}

void seedMarketRegions(Seeding& seeding) { seedRegions(seeding.db); }
void seedMarketCategories(Seeding& seeding) { seedCategories(seeding.db); }
void seedMarketItems(Seeding& seeding) { seedItems(seeding.db, seeding.random, seeding.now); }
// Draws from the same generator as seedMarketItems, so the order in which these steps run is part
// of the result.
void seedMarketFavoritesAndNotices(Seeding& seeding) {
  seedFavoritesAndNotices(seeding.db, seeding.random, seeding.now);
}

}  // namespace vorlane::dev
