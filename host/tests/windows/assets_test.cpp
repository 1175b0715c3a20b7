// The page's asset table as the Windows executable decodes it, against the page build itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "embedded.hpp"

namespace vorlane {
namespace {

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(WindowsAssets, EveryEntryDecodesToThePageBuildByteForByte) {
  const std::filesystem::path dist(VORLANE_UI_DIST);
  const AssetTable table(embedded::pageAssets());
  std::size_t files = 0;
  for (const auto& file : std::filesystem::recursive_directory_iterator(dist)) {
    if (!file.is_regular_file()) continue;
    ++files;
    const std::string path = "/" + std::filesystem::relative(file.path(), dist).generic_string();
    SCOPED_TRACE(path);
    ASSERT_NE(table.find(path), nullptr);
    const auto served = table.serve(path);
    ASSERT_TRUE(served.ok()) << served.error().message;
    EXPECT_EQ(served.value().path, path);
    EXPECT_TRUE(served.value().bytes == readFile(file.path())) << "decoded bytes differ from the page build";
  }
  EXPECT_EQ(table.size(), files);
  EXPECT_GT(files, 0u);
}

TEST(WindowsAssets, DamagedDataIsAnErrorNotACrash) {
  const auto* page = AssetTable(embedded::pageAssets()).find("/index.html");
  ASSERT_NE(page, nullptr);
  std::string damaged(reinterpret_cast<const char*>(page->data), page->size);
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5a);
  damaged.resize(damaged.size() - 3);
  const AssetEntry entries[] = {{"/index.html", reinterpret_cast<const unsigned char*>(damaged.data()),
                                 damaged.size(), page->originalSize}};
  const auto served = AssetTable(entries).serve("/");
  ASSERT_FALSE(served.ok());
  EXPECT_EQ(served.error().message, "damaged asset /index.html");
}

}  // namespace
}  // namespace vorlane
