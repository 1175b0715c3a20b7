// Demo members' ledgers, friends and favourites; recharge cards; point rules; voucher templates.
#include <random>
#include <string>
#include <vector>

#include "member/member_tools.hpp"

namespace vorlane::dev {

namespace {

constexpr std::int64_t kDay = 86400;

// Shared by both ledgers. A negative amount is spending, and for points it must be a whole number,
// because it is cast to an integer on insert.
struct Entry {
  std::int64_t member;
  std::string kind;  // balance type or points stage
  double amount;
  std::string zh;
  std::string ko;
  std::int64_t daysAgo;
};

// Each member's lines add up to the wallet seeded for them.
const std::vector<Entry> kBalance = {
    {1, "recharge", 1000, "充值卡充值", "충전 카드 충전", 40},
    {1, "order_pay", -65.5, "订单 300011 支付", "주문 300011 결제", 25},
    {1, "refund", 20, "订单 300011 部分退款", "주문 300011 부분 환불", 12},
    {1, "recharge", 300, "充值卡充值", "충전 카드 충전", 4},
    {1, "order_pay", -20, "订单 300013 支付", "주문 300013 결제", 1},
    {2, "recharge", 100, "充值卡充值", "충전 카드 충전", 20},
    {2, "order_pay", -32, "订单 300021 支付", "주문 300021 결제", 6},
    {2, "refund", 20, "订单 300021 退款", "주문 300021 환불", 2},
    {3, "recharge", 500, "充值卡充值", "충전 카드 충전", 30},
    {3, "order_pay", -197.25, "订单 300031 支付", "주문 300031 결제", 8},
    {4, "recharge", 50, "充值卡充值", "충전 카드 충전", 15},
    {4, "order_pay", -50, "订单 300041 支付", "주문 300041 결제", 14},
    {5, "recharge", 20, "充值卡充值", "충전 카드 충전", 9},
    {5, "order_pay", -4.8, "订单 300051 支付", "주문 300051 결제", 3},
};

// The totals must match the points in kWallets. For member 1 that is 200 + 50 + 530 - 100, plus 80
// from logins and 100 from sign-ins, which makes 860. Changing a line or a loop bound here means
// changing the wallet too.
std::vector<Entry> pointEntries() {
  std::vector<Entry> out = {
      {1, "regist", 200, "注册赠送", "가입 보너스", 90},
      {1, "comments", 50, "评价商品获得", "후기 작성 적립", 60},
      {1, "order", 530, "订单消费获得", "주문 적립", 45},
      {1, "pointorder", -100, "积分商城兑换", "포인트몰 교환", 30},
      {2, "regist", 200, "注册赠送", "가입 보너스", 80},
      {2, "pointorder", -100, "积分商城兑换", "포인트몰 교환", 10},
      {3, "regist", 200, "注册赠送", "가입 보너스", 70},
      {3, "order", 2000, "订单消费获得", "주문 적립", 20},
      {3, "comments", 200, "评价商品获得", "후기 작성 적립", 5},
      {5, "regist", 200, "注册赠送", "가입 보너스", 50},
      {5, "app", -200, "积分兑换优惠券", "포인트로 쿠폰 교환", 40},
  };
  // Enough daily lines for member 1 to need a second page.
  for (std::int64_t day = 1; day <= 8; ++day) out.push_back({1, "login", 10, "每日登录", "매일 로그인", day});
  // Five lines of 20. With the eight logins and the four lines above, member 1 has 17 entries.
  for (std::int64_t day = 10; day <= 14; ++day)
    out.push_back({1, "signin", 20, "每日签到", "매일 출석", day});
  for (std::int64_t day = 1; day <= 2; ++day) out.push_back({2, "login", 10, "每日登录", "매일 로그인", day});
  // Member 4 has no other lines, so these four logins are the whole wallet of 40 points.
  for (std::int64_t day = 1; day <= 4; ++day) out.push_back({4, "login", 10, "每日登录", "매일 로그인", day});
  return out;
}

// The rows cover the edge cases as well: 9007 has given out all 20 of its 20, 9006 asks for 5000
// points while the fullest seeded wallet holds 2400, and 9008 has already ended.
struct Template {
  std::int64_t id;
  std::int64_t store;
  std::string zh;
  std::string ko;
  double price;
  double minimum;
  std::int64_t points;
  std::int64_t eachLimit;
  std::int64_t total;
  std::int64_t given;
  // Days from now until the end; a negative value puts the end in the past.
  std::int64_t daysLeft;
};

// 9001-9003 are the ones the demo members already hold.
const std::vector<Template> kTemplates = {
    {9001, 301, "新人满减券", "신규 할인 쿠폰", 5, 30, 0, 1, 500, 2, 30},
    {9002, 303, "店铺满减券", "매장 할인 쿠폰", 10, 99, 0, 1, 200, 2, 20},
    {9003, 304, "大额满减券", "큰 금액 할인 쿠폰", 50, 1000, 200, 1, 100, 2, 60},
    {9004, 302, "周末满减券", "주말 할인 쿠폰", 20, 199, 0, 2, 300, 0, 14},
    {9005, 305, "积分兑换券", "포인트 교환 쿠폰", 15, 88, 300, 1, 100, 0, 21},
    {9006, 301, "会员专享券", "회원 전용 쿠폰", 100, 500, 5000, 1, 50, 0, 30},
    {9007, 303, "限量秒杀券", "한정 선착순 쿠폰", 8, 50, 0, 1, 20, 20, 7},
    {9008, 302, "过期活动券", "지난 행사 쿠폰", 30, 300, 0, 1, 100, 0, -1},
};

// One direction of a friendship, seen from member; alias is the name that member gave the friend.
struct Friend {
  std::int64_t member;
  std::int64_t friendId;
  std::string alias;
  std::string status;
  std::int64_t daysAgo;
};

// An accepted friendship needs two rows, one for each side with the same age, while the pending
// request from 1 to 4 has only the sender's. Members 12 and 22 are outside the demo five and must
// exist in the market's own data.
const std::vector<Friend> kFriends = {
    {1, 2, "老朴", "accepted", 60},   {2, 1, "", "accepted", 60},  {1, 3, "", "accepted", 30},
    {3, 1, "美兰姐", "accepted", 30}, {1, 12, "", "accepted", 12}, {12, 1, "", "accepted", 12},
    {1, 4, "", "pending", 2},         {2, 5, "", "accepted", 8},   {5, 2, "", "accepted", 8},
    {3, 22, "", "accepted", 5},       {22, 3, "", "accepted", 5},
};

struct ProductFavorite {
  std::int64_t member;
  std::int64_t product;
  std::int64_t daysAgo;
};

const std::vector<ProductFavorite> kProductFavorites = {
    {1, 5003, 3}, {1, 5015, 9}, {1, 5024, 15}, {2, 5044, 4}, {3, 5072, 6}, {4, 5008, 2}, {5, 5036, 1},
};

// One card is made for each entry, so repeated amounts are separate cards.
const double kCardAmounts[] = {50, 100, 200, 20, 500, 30, 100, 50};

// Card numbers cannot be guessed from the seed: they come from the system's entropy.
std::string cardNumber(std::random_device& entropy) {
  std::uniform_int_distribution<int> digit(0, 9);
  // The fixed prefix counts towards the length: "88" plus 14 random digits gives 16 characters.
  std::string out = "88";
  while (out.size() < 16) out += static_cast<char>('0' + digit(entropy));
  return out;
}

}  // namespace

// Nothing here opens a transaction or looks for earlier rows, and apart from the cards the inserts
// are plain, so it is meant to run once on tables without this data.
void seedMemberTools(Db& db, std::int64_t now) {
  std::random_device entropy;
  for (double amount : kCardAmounts) {
    // Should a random number repeat under a unique key, that card is left out and the seeding goes
    // on.
    db.exec("INSERT OR IGNORE INTO recharge_cards (sn, amount) VALUES (?, ?)", {cardNumber(entropy), amount});
  }
  // The extra 3600 seconds put a line an hour before the full day mark, so a daysAgo of 1 means 25
  // hours ago.
  for (const auto& e : kBalance) {
    db.exec(
        "INSERT INTO balance_log (member_id, type, amount, desc_zh, desc_ko, created_at) VALUES (?, ?, ?, ?, "
        "?, ?)",
        {e.member, e.kind, e.amount, e.zh, e.ko, now - e.daysAgo * kDay - 3600});
  }
  // Offset by 1800 seconds where the balance lines use 3600, so with equal daysAgo the points line
  // is half an hour newer than the balance line.
  for (const auto& e : pointEntries()) {
    db.exec(
        "INSERT INTO points_log (member_id, stage, points, desc_zh, desc_ko, created_at) VALUES (?, ?, ?, ?, "
        "?, ?)",
        {e.member, e.kind, static_cast<std::int64_t>(e.amount), e.zh, e.ko, now - e.daysAgo * kDay - 1800});
  }
  // The registration and login values equal the "regist" and "login" amounts in pointEntries; keep
  // them in step so that the ledger agrees with the rules.
  db.exec(
      "INSERT INTO points_rules (name, value) VALUES ('points_reg', 200), ('points_login', 10), "
      "('points_comments', 50), ('points_orderrate', 10)");
  // The end is relative to now: 9008 with daysLeft -1 ended 86400 seconds ago, whenever the
  // seeding runs.
  for (const auto& t : kTemplates) {
    db.exec(
        "INSERT INTO voucher_templates (id, store_id, title_zh, title_ko, price, min_amount, points, "
        "each_limit, "
        "total, given, end_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {t.id, t.store, t.zh, t.ko, t.price, t.minimum, t.points, t.eachLimit, t.total, t.given,
         now + t.daysLeft * kDay});
  }
  for (const auto& f : kFriends) {
    db.exec(
        "INSERT INTO member_friends (member_id, friend_id, alias, status, created_at) VALUES (?, ?, ?, ?, ?)",
        {f.member, f.friendId, f.alias, f.status, now - f.daysAgo * kDay});
  }
  for (const auto& f : kProductFavorites) {
    db.exec("INSERT INTO product_favorites (member_id, product_id, created_at) VALUES (?, ?, ?)",
            {f.member, f.product, now - f.daysAgo * kDay});
  }
}

}  // namespace vorlane::dev
