#include "core/page_recovery.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace vorlane {
namespace {

using Step = PageRecovery::Step;

struct DeathsCase {
  const char* name;
  std::vector<int> secondsAt;  // when the process went, from a start
  std::vector<Step> expected;  // the host's answer to each
};

void PrintTo(const DeathsCase& c, std::ostream* os) { *os << c.name; }

class PageRecoveryTest : public ::testing::TestWithParam<DeathsCase> {};

TEST_P(PageRecoveryTest, ReloadsUntilThreeDeathsWithinAMinute) {
  PageRecovery recovery;
  const auto start = PageRecovery::Clock::time_point{} + std::chrono::hours(1);
  std::vector<Step> steps;
  for (const int at : GetParam().secondsAt)
    steps.push_back(recovery.processGone(start + std::chrono::seconds(at)));
  EXPECT_EQ(steps, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageRecoveryTest,
    ::testing::Values(
        DeathsCase{"one", {0}, {Step::reload}},
        DeathsCase{"three within a minute", {0, 10, 59}, {Step::reload, Step::reload, Step::askPerson}},
        DeathsCase{
            "three spread over more than a minute", {0, 30, 60}, {Step::reload, Step::reload, Step::reload}},
        DeathsCase{"the old ones age out",
                   {0, 50, 70, 100},
                   {Step::reload, Step::reload, Step::reload, Step::askPerson}},
        DeathsCase{"all at once", {5, 5, 5}, {Step::reload, Step::reload, Step::askPerson}}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (auto& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(PageRecovery, TryingAgainStartsTheCountAfresh) {
  PageRecovery recovery;
  const auto at = PageRecovery::Clock::time_point{} + std::chrono::hours(1);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(recovery.processGone(at), Step::reload);
  EXPECT_EQ(recovery.processGone(at), Step::askPerson);
  recovery.startAfresh();
  EXPECT_EQ(recovery.processGone(at), Step::reload);
  EXPECT_EQ(recovery.recentDeaths(), 1u);
}

TEST(PageFailureNotice, SpeaksThePageLanguageAndNamesTheLog) {
  // The buttons the page gives for its dialogs, in each catalogue.
  EXPECT_EQ(languageOfPageText("확인"), HostLanguage::korean);
  EXPECT_EQ(languageOfPageText("确定"), HostLanguage::chinese);
  EXPECT_EQ(languageOfPageText("OK"), HostLanguage::chinese);
  EXPECT_EQ(languageOfPageText("ㅋ"), HostLanguage::korean);  // a compatibility jamo

  const std::filesystem::path log = u8"/home/민수/.local/state/com.vorlane.desktop/vorlane.log";
  const auto korean = pageFailureNotice(HostLanguage::korean, log);
  const auto chinese = pageFailureNotice(HostLanguage::chinese, log);
  for (const auto& notice : {korean, chinese}) {
    EXPECT_EQ(notice.title, "Vorlane");
    EXPECT_NE(notice.message.find("/home/민수/.local/state/com.vorlane.desktop/vorlane.log"),
              std::string::npos);
  }
  // Each in its own language, whatever the path holds.
  const auto inKorean = pageFailureNotice(HostLanguage::korean, "/tmp/vorlane.log");
  const auto inChinese = pageFailureNotice(HostLanguage::chinese, "/tmp/vorlane.log");
  EXPECT_EQ(languageOfPageText(inKorean.message + inKorean.retryLabel + inKorean.quitLabel),
            HostLanguage::korean);
  EXPECT_EQ(languageOfPageText(inChinese.message + inChinese.retryLabel + inChinese.quitLabel),
            HostLanguage::chinese);
  EXPECT_EQ(chinese.retryLabel, "重试");
  EXPECT_EQ(chinese.quitLabel, "退出");
}

}  // namespace
}  // namespace vorlane
