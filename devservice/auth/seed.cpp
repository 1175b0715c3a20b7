// The members every seeded record belongs to.
#include <string>
#include <vector>

#include "auth/wiring.hpp"
#include "market/regions.hpp"

namespace vorlane::dev {

namespace {

// Seconds, the unit of created_at.
constexpr std::int64_t kDay = 86400;

// Phones have to be in the form normalisePhone returns, 11 bare digits, because memberForPhone
// compares them as text; written any other way, signing in would register a second member. The
// name fields may be empty, and readers then fall back to another one.
struct Member {
  std::string phone;
  std::string username;
  std::string truename;
  std::string nickname;
  std::string storeName;
};

// The first five are the demo members of the README.
const std::vector<Member> kMembers = {
    {"13800000001", "jinmeilan", "金美兰", "美兰", ""},
    {"13800000002", "piaozhiyong", "朴志勇", "延吉老朴", ""},
    {"13800000003", "kimseoyeon", "김서연", "서연맘 Seoyeon", ""},
    {"13800000004", "lichunhua", "李春花", "春花", ""},
    {"13800000005", "choiminho", "최민호", "Minho", ""},
    {"13904331201", "zhangwei88", "张伟", "13904331201", ""},
    {"13504332218", "wangli", "王丽", "丽丽", ""},
    {"15843351120", "liuyang", "刘洋", "", ""},
    {"18743320931", "chenjing", "陈静", "静静家的闲置", ""},
    {"13624458802", "jinzhe", "金哲", "金哲", ""},
    {"15904437765", "piaoyingai", "朴英爱", "15904437765", ""},
    {"13159973316", "cuichenglong", "崔成龙", "成龙数码", "成龙数码店"},
    {"18243349987", "liwenhao", "李文浩", "", ""},
    {"13894333320", "zhengmeiyu", "郑美玉", "美玉", ""},
    {"15568871244", "hanguangming", "韩光明", "光明二手", ""},
    {"13304332287", "jiangchunzi", "姜春子", "", "春子的小店"},
    {"17743321056", "yinxiuzhen", "尹秀珍", "秀珍", ""},
    {"13943398821", "zhaolei", "赵磊", "13943398821", ""},
    {"18904335542", "sunyue", "孙悦", "悦悦", ""},
    {"15143318890", "huanghaiyan", "黄海燕", "海燕", ""},
    {"13578236641", "linzhiqiang", "林志强", "", ""},
    {"13604331177", "kimminjun", "김민준", "민준", ""},
    {"13704339902", "leeseojun", "이서준", "서준이네", ""},
    {"15004335518", "parkjiho", "박지호", "Jiho Park", ""},
    {"18604330074", "choiyuna", "최유나", "유나", ""},
    {"13204337763", "jeonghaeun", "정하은", "", ""},
    {"15304331129", "kangdoyun", "강도윤", "15304331129", ""},
    {"17804338845", "josubin", "조수빈", "수빈", ""},
    {"13104332290", "yoonjiwoo", "윤지우", "", ""},
    {"18504336653", "jangminseo", "장민서", "민서 Minseo", ""},
    {"13404337718", "limchaewon", "임채원", "", ""},
    {"15604334456", "hanyejun", "한예준", "예준아빠", ""},
    {"13004331987", "ohseyoung", "", "", "的小店"},
    {"15704338876", "shinjimin", "신지민", "지민", ""},
    {"18804339001", "cuixiang", "崔香", "香香", ""},
    {"13804335566", "jinshunji", "金顺姬", "顺姬", ""},
    {"15943302277", "piaoyongzhe", "朴永哲", "", ""},
    {"13614438808", "zhangxiumei", "张秀梅", "秀梅 수매", ""},
    {"18143336675", "wanghaitao", "王海涛", "18143336675", ""},
    {"13754334410", "xuming", "徐明", "徐明", ""},
};

}  // namespace

// Writes the rows in list order through the seeding database. Once a row exists anyMember turns
// true, which is how the service tells a seeded database from a new one.
void seedMembers(Seeding& seeding) {
  auto& db = seeding.db;
  // Shared with the rest of the seeding, so drawing more or fewer values here can shift what later
  // seed steps get from it.
  auto& rng = seeding.random;
  auto now = seeding.now;
  // Ids are given explicitly and raised before use, so the first entry is member 1 and the list
  // position is the id. Add new members at the end; one put in the middle would renumber those
  // after it.
  std::int64_t id = 0;
  for (const auto& m : kMembers) {
    // Braced values are evaluated left to right, so the region is picked before the age is drawn,
    // and swapping them would change the seeded data. A draw of 30 puts created_at 30 * 86400 =
    // 2592000 seconds before now, so seeded members don't look newly registered.
    db.exec(
        "INSERT INTO members (id, phone, username, truename, nickname, store_name, region_id, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {++id, m.phone, m.username, m.truename, m.nickname, m.storeName, pickHomeRegion(rng),
         now - rng.between(30, 900) * kDay});
  }
}

}  // namespace vorlane::dev
