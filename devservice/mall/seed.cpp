// The mall's seed: five stores, twelve categories, 84 products, and the demo
// members' addresses and cart lines.
#include <cmath>
#include <string>
#include <vector>

#include "mall/mall.hpp"

namespace vorlane::dev {

namespace {

struct Named {
  std::int64_t id;
  std::string zh;
  std::string ko;
};

struct Store {
  std::int64_t id;
  std::string zh;
  std::string ko;
  double freight;
};

// Products of a category are split between two stores: seedMall gives two of every three to store
// and the third to otherStore. Both must be ids from kStores.
struct Category {
  std::int64_t id;
  std::string zh;
  std::string ko;
  std::string taglineZh;
  std::string taglineKo;
  std::int64_t store;
  std::int64_t otherStore;
};

struct Product {
  std::string zh;
  std::string ko;
  double price;
};

const std::vector<Store> kStores = {
    {301, "延吉韩货直营店", "연길 한국상품 직영점", 8},
    {302, "图们江生鲜", "두만강 신선식품", 10},
    {303, "沃岚自营", "보를란 직영", 0},
    {304, "珲春数码城", "훈춘 디지털몰", 15},
    {305, "长白山特产馆", "장백산 특산관", 6},
};

// Position matters here: it sets the category's sort number and picks its block of seven in
// kProducts. Moving a row without its block would put the products under the wrong category.
const std::vector<Category> kCategories = {
    {201, "韩国食品", "한국 식품", "韩国原装进口，延吉仓直发", "한국 정품 수입, 연길 창고 직송", 301, 302},
    {202, "美妆护肤", "뷰티·스킨케어", "正品保障，专柜同款", "정품 보장, 매장과 같은 제품", 301, 303},
    {203, "生活用品", "생활용품", "居家必备，量大实惠", "생활 필수품, 대용량 알뜰 구성", 303, 301},
    {204, "数码家电", "디지털·가전", "全国联保，七天无理由退换", "전국 A/S, 7일 이내 무료 반품", 304, 303},
    {205, "母婴用品", "유아용품", "妈妈们的放心之选", "엄마들이 믿고 고르는 제품", 303, 301},
    {206, "服饰鞋包", "패션·잡화", "暖冬新款，舒适百搭", "따뜻한 겨울 신상품, 편안한 코디", 303, 301},
    {207, "粮油调味", "양곡·조미료", "厨房好味道，每日新鲜", "주방의 좋은 맛, 매일 신선하게", 302, 305},
    {208, "零食饮料", "과자·음료", "追剧好伴侣", "드라마 볼 때 함께하는 간식", 301, 302},
    {209, "家居厨具", "주방·홈", "做一桌家常韩餐", "집에서 차리는 한식 한 상", 303, 301},
    {210, "运动户外", "스포츠·아웃도어", "帽儿山徒步好装备", "모아산 트레킹 필수 장비", 303, 304},
    {211, "延边特产", "연변 특산", "长白山下，产地直供", "장백산 아래 산지 직송", 305, 302},
    {212, "图书文具", "도서·문구", "学中文学韩语都用得上", "중국어·한국어 공부에 모두 쓰여요", 303, 301},
};

// Seven products per category, in the order of kCategories.
const std::vector<Product> kProducts = {
    {"辛拉面五连包", "신라면 5입", 19.9},
    {"韩国泡菜1kg", "배추김치 1kg", 29.5},
    {"海苔礼盒", "김 선물세트", 68},
    {"韩式辣酱500g", "고추장 500g", 22},
    {"大酱500g", "된장 500g", 18.5},
    {"年糕条1kg", "떡볶이떡 1kg", 15.8},
    {"参鸡汤即食装", "삼계탕 즉석식품", 36},
    {"滋盈肌本润套装", "자음 스킨케어 세트", 1280},
    {"补水面膜10片", "수분 마스크팩 10매", 59},
    {"防晒霜50ml", "선크림 50ml", 89},
    {"气垫粉底", "쿠션 파운데이션", 168},
    {"洁面泡沫", "폼 클렌저", 45},
    {"护手霜三支装", "핸드크림 3개입", 39.9},
    {"紧致眼霜", "탄력 아이크림", 2150},
    {"洗衣液3kg", "세탁세제 3kg", 49.9},
    {"卷纸24卷", "두루마리 휴지 24롤", 42},
    {"牙膏套装", "치약 세트", 35},
    {"草本洗发水", "허브 샴푸", 58},
    {"保鲜膜", "위생 랩", 12.5},
    {"垃圾袋100只", "쓰레기봉투 100매", 9.9},
    {"沐浴露", "바디워시", 46},
    {"电饭煲", "전기밥솥", 1699},
    {"空气炸锅", "에어프라이어", 499},
    {"蓝牙耳机", "블루투스 이어폰", 299},
    {"笔记本电脑", "노트북", 6999},
    {"平板电脑", "태블릿", 3499},
    {"电热水壶", "전기포트", 129},
    {"加湿器", "가습기", 239},
    {"纸尿裤L码", "기저귀 L", 129},
    {"婴儿湿巾", "아기 물티슈", 39},
    {"玻璃奶瓶", "유리 젖병", 89},
    {"婴儿米粉", "이유식 쌀가루", 56},
    {"儿童牙刷", "유아 칫솔", 19.9},
    {"婴儿推车", "유모차", 1899},
    {"宝宝洗护套装", "아기 목욕 세트", 149},
    {"长款羽绒服", "롱패딩", 899},
    {"运动鞋", "운동화", 459},
    {"羊毛围巾", "울 머플러", 129},
    {"双肩包", "백팩", 269},
    {"保暖内衣", "내복 세트", 99},
    {"棉袜五双", "면양말 5켤레", 29.9},
    {"毛线帽", "털모자", 59},
    {"延边大米5kg", "연변 쌀 5kg", 69.9},
    {"大豆油5L", "콩기름 5L", 79},
    {"酿造酱油", "양조간장", 16.8},
    {"芝麻油", "참기름", 38},
    {"辣椒面", "고춧가루", 32},
    {"白砂糖", "백설탕", 9.5},
    {"食盐", "소금", 4.5},
    {"香蕉牛奶六盒", "바나나우유 6개입", 36},
    {"蜂蜜黄油薯片", "허니버터칩", 14.9},
    {"大麦茶", "보리차", 25},
    {"果味汽水", "과일 탄산음료", 4.5},
    {"巧克力派", "초코파이", 22.8},
    {"米酒", "막걸리", 12},
    {"柚子茶", "유자차", 45},
    {"石锅拌饭碗", "돌솥", 88},
    {"不粘锅", "논스틱 프라이팬", 159},
    {"泡菜坛", "김치 항아리", 128},
    {"保温杯", "텀블러", 79},
    {"刀具套装", "칼 세트", 299},
    {"密封盒套装", "밀폐용기 세트", 69},
    {"烤肉盘", "고기 불판", 119},
    {"登山杖", "등산 스틱", 139},
    {"瑜伽垫", "요가 매트", 89},
    {"羽毛球拍", "배드민턴 라켓", 199},
    {"四人帐篷", "4인용 텐트", 1099},
    {"保温水壶", "보온병", 99},
    {"滑雪手套", "스키 장갑", 159},
    {"跳绳", "줄넘기", 25},
    {"长白山人参", "장백산 인삼", 1580},
    {"延边黄牛肉", "연변 한우", 268},
    {"松茸干", "건조 송이버섯", 588},
    {"椴树蜂蜜", "피나무 꿀", 78},
    {"苹果梨", "사과배", 49.9},
    {"冷面礼盒", "냉면 선물세트", 58},
    {"明太鱼干", "명태포", 46},
    {"中韩词典", "중한사전", 98},
    {"钢笔", "만년필", 159},
    {"笔记本三本", "노트 3권", 19.9},
    {"韩语教材", "한국어 교재", 68},
    {"彩色铅笔", "색연필", 35},
    {"书包", "책가방", 229},
    {"护眼台灯", "눈 보호 스탠드", 189},
};

struct Address {
  std::int64_t member;
  std::string name;
  std::string phone;
  std::int64_t area;
  std::int64_t city;
  std::string areaInfo;
  std::string street;
  bool isDefault;
};

// Each member has one default address. The order of the rows also sets their age, the first being
// the oldest.
const std::vector<Address> kAddresses = {
    {1, "金美兰", "13800000001", 45062, 1674, "吉林 延边 延吉 河南区", "光明街 128 号 3 单元 502", true},
    {1, "金美兰", "13800000001", 1678, 1678, "吉林 延边 龙井", "海兰路 66 号", false},
    {2, "朴志勇", "13800000002", 45073, 1674, "吉林 延边 延吉 中心区", "人民路 18 号 1 楼", true},
};

// Whole cents; the market price is the usual price before the mall's discount.
double marketPriceOf(double price, int n) {
  // Every fourth product (n = 3, 7, 11 and so on) shows no discount. The others are marked up by
  // 12 to 36 percent and rounded to a whole number: product 0 at 19.9 gives 19.9 * 1.12 = 22.288,
  // stored as 22.
  if (n % 4 == 3) return price;
  return std::round(price * (1.12 + 0.06 * (n % 5)));
}

}  // namespace

// Fills the tables in dependency order: stores and categories, then the products that point to
// them, then addresses, cart lines and orders. seedOrders looks up prices and store freight, so it
// can't run earlier. Times are counted back from now, which keeps the demo data recent.
void seedMall(Db& db, std::int64_t now) {
  for (const auto& s : kStores) {
    db.exec("INSERT INTO mall_stores (id, name_zh, name_ko, freight) VALUES (?, ?, ?, ?)",
            {s.id, s.zh, s.ko, s.freight});
  }
  std::int64_t sort = 0;
  for (const auto& c : kCategories) {
    // Sort numbers run from 1 to 12 in list order.
    db.exec("INSERT INTO mall_categories (id, name_zh, name_ko, sort) VALUES (?, ?, ?, ?)",
            {c.id, c.zh, c.ko, ++sort});
  }
  for (std::size_t n = 0; n < kProducts.size(); ++n) {
    const auto& p = kProducts[n];
    // Integer division picks the category: products 0 to 6 get the first, 7 to 13 the second. The
    // product list may not grow past seven per category, or this index would leave kCategories.
    const auto& c = kCategories[n / 7];
    // Ids run from 5001 to 5084 by position. The cart lines below and the groups in seedOrders
    // name products by these ids, so a product inserted mid-list would change what they refer to.
    auto id = static_cast<std::int64_t>(5001 + n);
    // The varied figures below are arithmetic on this index, not random, so each seeding gives the
    // same catalogue. For k = 6 the stock is 5 + 222 % 196 = 31.
    auto k = static_cast<int>(n);
    auto store = k % 3 == 2 ? c.otherStore : c.store;
    // Every ninth product is sold out; stock otherwise 5..200.
    std::int64_t stock = k % 9 == 4 ? 0 : 5 + (k * 37) % 196;
    // Freight is waived from a price of 99; below that, odd products cost 6 and even ones 10.
    // Product 1 at 29.5 therefore pays 6.
    double freight = p.price >= 99 ? 0 : (k % 2 ? 6 : 10);
    // The ranges are 3 to 902 for sales, 0 to 119 for reviews and 2 to 4 for images. As 29 and 84
    // share no factor, the last value gives each of the 84 products its own sort number, mixing
    // the categories in the product list.
    db.exec(
        "INSERT INTO mall_products (id, common_id, store_id, category_id, name_zh, name_ko, jingle_zh, "
        "jingle_ko, price, market_price, freight, stock, sales, reviews, image_count, sort) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, id + 100000, store, c.id, p.zh, p.ko, p.zh + "：" + c.taglineZh + "。",
         p.ko + ": " + c.taglineKo + ".", p.price, marketPriceOf(p.price, k), freight, stock,
         std::int64_t{(k * 53) % 900 + 3}, std::int64_t{(k * 17) % 120}, std::int64_t{2 + k % 3},
         std::int64_t{(k * 29) % 84}});
  }
  // Raised before use, so the three addresses are 29, 28 and 27 days old.
  std::int64_t age = 0;
  for (const auto& a : kAddresses) {
    db.exec(
        "INSERT INTO addresses (member_id, true_name, mob_phone, tel_phone, area_id, city_id, area_info, "
        "address, is_default, created_at) VALUES (?, ?, ?, '', ?, ?, ?, ?, ?, ?)",
        {a.member, a.name, a.phone, a.area, a.city, a.areaInfo, a.street, std::int64_t{a.isDefault ? 1 : 0},
         now - 86400 * (30 - ++age)});
  }
  // Member 2 left two products in the cart.
  db.exec("INSERT INTO cart_lines (member_id, product_id, quantity, added_at) VALUES (2, 5002, 2, ?)",
          {now - 7200});
  seedOrders(db, now);
  db.exec("INSERT INTO cart_lines (member_id, product_id, quantity, added_at) VALUES (2, 5031, 1, ?)",
          {now - 3600});
}

}  // namespace vorlane::dev
