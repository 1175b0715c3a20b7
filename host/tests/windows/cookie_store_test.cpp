// The jar that forwarding on Windows keeps itself, in its file under the app-data folder.
#include "cookie_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorlane::services {
namespace {

class CookieStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() /
        ("vorlane-cookie-store-" + std::to_string(std::hash<std::string>{}(
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name())));
    std::filesystem::remove_all(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string fileText() {
    std::ifstream in(folder_ / ".cookies", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path folder_;
};

TEST_F(CookieStoreTest, CookiesSurviveARestartAndADeletionIsKept) {
  const std::string url = "https://svc.test/v1/member/cart";
  {
    CookieStore jar(folder_ / ".cookies");
    jar.receive(url, {"sid=abc; Path=/", "lang=ko; Max-Age=3600", "gone=1; Path=/"});
    jar.receive(url, {"gone=; Path=/; Max-Age=0", "sid=def; Path=/"});
    EXPECT_EQ(jar.headerFor(url), "lang=ko; sid=def");
  }
  CookieStore again(folder_ / ".cookies");
  EXPECT_EQ(again.headerFor(url), "lang=ko; sid=def");
  EXPECT_EQ(again.headerFor("https://svc.test/"), "sid=def");
  EXPECT_TRUE(fileText().starts_with("# Netscape HTTP Cookie File\n"));
}

TEST_F(CookieStoreTest, AnUnreadableOrDamagedFileIsAnEmptyJar) {
  std::filesystem::create_directories(folder_);
  std::ofstream(folder_ / ".cookies", std::ios::binary) << std::string("\0\xff garbage\n\t\t\t", 14);
  CookieStore jar(folder_ / ".cookies");
  EXPECT_EQ(jar.headerFor("https://svc.test/"), "");
  jar.receive("https://svc.test/", {"a=1"});
  EXPECT_EQ(jar.headerFor("https://svc.test/"), "a=1");
}

TEST_F(CookieStoreTest, TheCapsEvictTheOldest) {
  CookieStore jar(folder_ / ".cookies", CookieLimits{.total = 3, .perRequest = 2});
  jar.receive("https://a.test/", {"a1=1", "a2=2", "a3=3"});
  jar.receive("https://b.test/", {"b1=1", "b2=2"});
  EXPECT_EQ(jar.headerFor("https://a.test/"), "a3=3");
  EXPECT_EQ(jar.headerFor("https://b.test/"), "b1=1; b2=2");
}

}  // namespace
}  // namespace vorlane::services
