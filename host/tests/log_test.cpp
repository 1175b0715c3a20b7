#include "core/log.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace vorlane::log {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// A fresh folder per test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    path_ =
        std::filesystem::temp_directory_path() /
        ("vorlane-log-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         std::to_string(counter++) + "-" + std::to_string(system_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct LineCase {
  long long msSinceEpoch;
  Level level;
  const char* text;
  const char* expected;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.expected; }

class LineFormat : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineFormat, StampsUtcMillisecondsAndLevelOnOneLine) {
  const auto& c = GetParam();
  EXPECT_EQ(formatLine(system_clock::time_point(milliseconds(c.msSinceEpoch)), c.level, c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LineFormat,
                         ::testing::Values(LineCase{0, Level::info, "start",
                                                    "1970-01-01T00:00:00.000Z INFO  start\n"},
                                           LineCase{1797574392345, Level::warning, "vault: load failed",
                                                    "2026-12-18T06:13:12.345Z WARN  vault: load failed\n"},
                                           LineCase{1709251199999, Level::error, "leap day",
                                                    "2024-02-29T23:59:59.999Z ERROR leap day\n"},
                                           LineCase{946684800007, Level::info, "two\nlines\r\tand a tab",
                                                    "2000-01-01T00:00:00.007Z INFO  two lines  and a tab\n"},
                                           LineCase{1, Level::info, "网页 페이지",
                                                    "1970-01-01T00:00:00.001Z INFO  网页 페이지\n"}));

struct RequestCase {
  const char* method;
  const char* url;
  const char* expected;
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.method << " " << c.url; }

class RequestDescription : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestDescription, KeepsMethodHostAndPathOnly) {
  const auto& c = GetParam();
  EXPECT_EQ(describeRequest(c.method, c.url), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RequestDescription,
    ::testing::Values(
        RequestCase{"GET", "https://127.0.0.1:43117/v1/used_home/list?key=tok123&phone=13800000001#top",
                    "GET 127.0.0.1:43117/v1/used_home/list"},
        RequestCase{"POST", "https://user:secret@service.example/v1/member_cart/cart_add",
                    "POST service.example/v1/member_cart/cart_add"},
        RequestCase{"GET", "https://service.example", "GET service.example/"},
        RequestCase{"GET", "https://service.example#/market?x=1", "GET service.example/"},
        // A phone number or a token in the path is masked, short numbers are not.
        RequestCase{"GET", "https://service.example/v1/member/13800000001/avatar.png",
                    "GET service.example/v1/member/*/avatar.png"},
        RequestCase{"GET", "https://service.example/dev/ticket/9f86d081884c7d659a2feaa0c55ad015a3bf4f1b",
                    "GET service.example/dev/ticket/*"},
        RequestCase{"GET", "https://service.example/images/items/42.jpg",
                    "GET service.example/images/items/42.jpg"},
        RequestCase{"GE T\r\n", "https://service.example/a", "? service.example/a"},
        RequestCase{"GET", "https://service.example/a\r\nCookie: x", "GET service.example/a  Cookie: x"},
        RequestCase{"DELETE", "no address at all", "DELETE (not an address)"}));

TEST(SafeText, OneLineOfValidUtf8CutAtItsLimit) {
  EXPECT_EQ(safeText("no\nanswer\x01"), "no answer ");
  EXPECT_EQ(safeText("bad \xff\xfe byte"), "bad ?? byte");
  EXPECT_EQ(safeText("\xe4\xb8"), "??");  // a sequence cut short
  const std::string longText(400, 'x');
  EXPECT_EQ(safeText(longText), std::string(300, 'x') + "…");
  // A cut never splits a character.
  std::string chinese;
  for (int i = 0; i < 150; ++i) chinese += "网";
  const auto cut = safeText(chinese);
  EXPECT_EQ(cut, chinese.substr(0, 300) + "…");
}

TEST(SafeText, HidesTheAddressASystemTextQuotes) {
  EXPECT_EQ(safeText("no handler for “tel:13800000001”, sorry (tel:13800000001)", "tel:13800000001"),
            "no handler for “…”, sorry (…)");
  EXPECT_EQ(safeText("plain failure", ""), "plain failure");
}

TEST(LogWriter, RotatesAtTheCapAndKeepsOneOlderFile) {
  TempFolder folder;
  const auto file = folder.path() / "logs" / "vorlane.log";
  constexpr int kLines = 200;
  {
    Writer writer(LogOptions{.file = file, .maxFileBytes = 2000});
    for (int i = 0; i < kLines; ++i) writer.write(Level::info, "entry " + std::to_string(i));
    ASSERT_TRUE(writer.flush(std::chrono::seconds(10)));
    EXPECT_EQ(writer.lost(), 0u);
  }
  const auto current = linesOf(readAll(file));
  const auto older = linesOf(readAll(olderLogFile(file)));
  EXPECT_LE(std::filesystem::file_size(file), 2000u);
  EXPECT_LE(std::filesystem::file_size(olderLogFile(file)), 2000u);
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".2"));
  ASSERT_FALSE(current.empty());
  ASSERT_FALSE(older.empty());
  // The newest line is in the current file, right after the older file's last one.
  EXPECT_TRUE(current.back().ends_with(" INFO  entry " + std::to_string(kLines - 1))) << current.back();
  const auto number = [](const std::string& line) { return std::stoi(line.substr(line.rfind(' ') + 1)); };
  EXPECT_EQ(number(older.back()) + 1, number(current.front()));
  for (std::size_t i = 1; i < current.size(); ++i) EXPECT_EQ(number(current[i - 1]) + 1, number(current[i]));
}

TEST(LogWriter, AppendsToTheFileOfAnEarlierRun) {
  TempFolder folder;
  const auto file = folder.path() / "vorlane.log";
  for (const char* run : {"first run", "second run"}) {
    Writer writer(LogOptions{.file = file});
    writer.write(Level::info, run);
  }
  const auto lines = linesOf(readAll(file));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("first run"));
  EXPECT_TRUE(lines[1].ends_with("second run"));
}

TEST(LogWriter, AFolderThatCannotBeWrittenLosesTheLinesNotTheApp) {
  TempFolder folder;
  // A file where the folder should be: nothing can be made under it.
  const auto blocker = folder.path() / "state";
  std::ofstream(blocker) << "not a folder";
  Writer writer(LogOptions{.file = blocker / "com.vorlane.desktop" / "vorlane.log"});
  for (int i = 0; i < 5; ++i) writer.write(Level::error, "nowhere to go");
  EXPECT_TRUE(writer.flush(std::chrono::seconds(10)));
  EXPECT_EQ(writer.lost(), 5u);
  EXPECT_EQ(readAll(blocker), "not a folder");
}

TEST(LogWriter, AFullQueueDropsLinesAndSaysSo) {
  TempFolder folder;
  const auto file = folder.path() / "vorlane.log";
  constexpr int kLines = 20000;
  std::uint64_t lost = 0;
  {
    Writer writer(LogOptions{.file = file, .maxFileBytes = 64 * 1024 * 1024, .queueLines = 4});
    for (int i = 0; i < kLines; ++i) writer.write(Level::info, "entry " + std::to_string(i));
    ASSERT_TRUE(writer.flush(std::chrono::seconds(20)));
    lost = writer.lost();
  }
  const auto lines = linesOf(readAll(file));
  std::uint64_t entries = 0;
  std::uint64_t reported = 0;
  for (const auto& line : lines) {
    if (line.find(" entry ") != std::string::npos) ++entries;
    if (const auto at = line.find("log: "); at != std::string::npos) {
      reported += std::stoull(line.substr(at + 5));
      EXPECT_TRUE(line.ends_with(" lines dropped: the writer fell behind")) << line;
    }
  }
  // Every line is either in the file or counted, and the file says how many went.
  EXPECT_EQ(entries + lost, static_cast<std::uint64_t>(kLines));
  EXPECT_EQ(reported, lost);
}

TEST(ProcessLog, WritesFromStartToStop) {
  TempFolder folder;
  const auto file = folder.path() / "vorlane.log";
  start(file);
  EXPECT_EQ(log::file().string(), file.string());
  info("start: context built in 3 ms");
  stop();
  info("after the end");  // dropped, never a crash
  EXPECT_TRUE(log::file().empty());
  const auto lines = linesOf(readAll(file));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(" INFO  start: context built in 3 ms"));
}

#ifndef _WIN32
TEST(ProcessLog, LivesUnderTheXdgStateFolder) {
  const char* saved = std::getenv("XDG_STATE_HOME");
  const std::string before = saved ? saved : "";
  ::setenv("XDG_STATE_HOME", "/srv/state", 1);
  EXPECT_EQ(defaultLogFile("com.vorlane.desktop").string(), "/srv/state/com.vorlane.desktop/vorlane.log");
  ::setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored, as the convention says
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(defaultLogFile("com.vorlane.desktop").string(),
            std::string(home) + "/.local/state/com.vorlane.desktop/vorlane.log");
  if (saved) {
    ::setenv("XDG_STATE_HOME", before.c_str(), 1);
  } else {
    ::unsetenv("XDG_STATE_HOME");
  }
}
#else
TEST(ProcessLog, LivesUnderLocalAppDataLogs) {
  const auto file = defaultLogFile("com.vorlane.desktop");
  EXPECT_EQ(file.filename().string(), "vorlane.log");
  EXPECT_EQ(file.parent_path().filename().string(), "logs");
  EXPECT_EQ(file.parent_path().parent_path().filename().string(), "com.vorlane.desktop");
}
#endif

}  // namespace
}  // namespace vorlane::log
