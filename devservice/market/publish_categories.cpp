/*
 * Keeps a fixed category tree in code and flattens it, on the first lookup, into one list of
 * records whose ids are computed from position. Both lookups scan that list: one copies out the
 * children of a parent, the other hands back a pointer into it. The pointers stay valid because
 * the list is static, constant and never rebuilt.
 */
#include "market/publish_categories.hpp"

#include <map>

namespace vorlane::dev {

namespace {

struct Branch {
  std::string name;
  std::vector<std::string> leaves;  // empty: the branch is itself a leaf
};

struct Top {
  std::int64_t id;
  std::string name;
  std::vector<Branch> branches;
};

// Order carries meaning here: branch and leaf ids follow position, so inserting an entry renumbers
// those after it. The top ids must match the seeded market categories, because publishing stores
// the top id on the item.
const std::vector<Top> kTree = {
    {101,
     "手机数码|휴대폰·디지털",
     {{"手机|휴대폰", {"苹果|애플", "华为|화웨이", "小米|샤오미", "其他品牌|기타 브랜드"}},
      {"平板电脑|태블릿", {"iPad|아이패드", "安卓平板|안드로이드 태블릿"}},
      {"摄影摄像|카메라", {"单反相机|DSLR", "微单相机|미러리스", "镜头|렌즈"}},
      {"耳机音响|이어폰·스피커", {}}}},
    {102,
     "电脑办公|컴퓨터·사무",
     {{"笔记本电脑|노트북", {"轻薄本|울트라북", "游戏本|게이밍 노트북"}},
      {"电脑配件|컴퓨터 부품", {"显示器|모니터", "键盘鼠标|키보드·마우스"}},
      {"办公设备|사무기기", {}}}},
    {103,
     "家用电器|가전제품",
     {{"大家电|대형 가전", {"冰箱|냉장고", "洗衣机|세탁기", "空调|에어컨"}},
      {"厨房电器|주방 가전", {"电饭煲|전기밥솥", "豆浆机|두유기"}},
      {"个护电器|미용 가전", {}}}},
    {104,
     "家具家居|가구·인테리어",
     {{"家具|가구", {"桌椅|책상·의자", "沙发|소파", "床|침대", "柜架|수납장"}}, {"灯具|조명", {}}}},
    {105,
     "服饰鞋包|의류·잡화",
     {{"女装|여성 의류", {"外套|아우터", "裙装|원피스·치마"}},
      {"男装|남성 의류", {"外套|아우터", "上衣|상의"}},
      {"鞋靴|신발", {}},
      {"箱包|가방", {}}}},
    {106,
     "母婴用品|유아용품",
     {{"童车童床|유모차·아기침대", {"婴儿推车|유모차", "安全座椅|카시트", "婴儿床|아기 침대"}},
      {"玩具|장난감", {}},
      {"喂养用品|수유용품", {}}}},
    {107,
     "运动户外|스포츠·아웃도어",
     {{"健身器材|헬스 기구", {"跑步机|러닝머신", "哑铃|덤벨"}},
      {"户外装备|아웃도어 장비", {"帐篷|텐트", "滑雪|스키·보드"}},
      {"球类|구기 용품", {}}}},
    {108,
     "图书教材|도서·교재",
     {{"教材教辅|교재·참고서", {"高考|대입", "考研|대학원 입시", "语言学习|어학"}},
      {"文学小说|문학·소설", {}},
      {"童书|어린이 책", {}}}},
    {109,
     "美妆个护|뷰티·미용",
     {{"护肤|스킨케어", {"套装|세트", "面膜|마스크팩"}}, {"个护工具|미용 도구", {}}}},
    {110,
     "乐器文玩|악기·취미",
     {{"乐器|악기", {"键盘乐器|건반 악기", "弦乐器|현악기", "民族乐器|전통 악기"}}, {"收藏|수집품", {}}}},
    {111,
     "车辆出行|차량·이동수단",
     {{"汽车|자동차", {"轿车|승용차", "SUV|SUV"}}, {"电动车|전동 스쿠터", {}}, {"汽车用品|자동차 용품", {}}}},
    {112,
     "食品特产|식품·특산물",
     {{"延边特产|연변 특산물", {"大米|쌀", "辣白菜|김치", "蜂蜜|꿀"}}, {"零食|간식", {}}}},
};

std::vector<PublishCategory> build() {
  std::vector<PublishCategory> out;
  for (const auto& top : kTree) {
    out.push_back({top.id, 0, top.name, top.id, !top.branches.empty()});
    // Each level appends two digits: the second branch of 101 is 10102 and its first leaf 1010201.
    // A list longer than 100 entries would run into the ids of the next parent.
    std::int64_t branchId = top.id * 100;
    for (const auto& branch : top.branches) {
      ++branchId;
      out.push_back({branchId, top.id, branch.name, top.id, !branch.leaves.empty()});
      std::int64_t leafId = branchId * 100;
      for (const auto& leaf : branch.leaves) out.push_back({++leafId, branchId, leaf, top.id, false});
    }
  }
  return out;
}

const std::vector<PublishCategory>& all() {
  static const std::vector<PublishCategory> list = build();
  return list;
}

}  // namespace

// Parent 0 yields the top level; a leaf or an unknown id yields an empty list.
std::vector<PublishCategory> publishCategoriesUnder(std::int64_t parentId) {
  std::vector<PublishCategory> out;
  for (const auto& c : all()) {
    if (c.parentId == parentId) out.push_back(c);
  }
  return out;
}

const PublishCategory* findPublishCategory(std::int64_t id) {
  for (const auto& c : all()) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

}  // namespace vorlane::dev
