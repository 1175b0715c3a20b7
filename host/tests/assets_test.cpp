/*
 * Checks how the asset table answers page requests by comparing a table compiled from a fixture
 * folder with the same files read from disk. The parameterised cases send a request through serve
 * and compare the path, content type and bytes that come back. The other tests look at a stored
 * entry, an empty table, damaged data and the choice of content type.
 */
#include "core/assets.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>

#include "fixture_assets.hpp"

namespace vorlane {
namespace {

// Joins by plain concatenation, so the relative path starts with a slash. Binary mode keeps line
// endings as they are on disk. A file that cannot be opened gives an empty text, which then shows
// up as a mismatch.
std::string fixtureFile(const std::string& relative) {
  std::ifstream in(std::string(VORLANE_FIXTURE_DIST) + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct LookupCase {
  const char* request;
  const char* served;
  const char* contentType;
};

// Readable case names in test output instead of raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.request; }

class AssetLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(AssetLookupTest, FollowsTheLookupOrderAndServesDecompressedBytes) {
  const auto& c = GetParam();
  const AssetTable table(testing::fixtureAssets());
  auto asset = table.serve(c.request);
  ASSERT_TRUE(asset.ok()) << asset.error().message;
  EXPECT_EQ(asset.value().path, c.served);
  EXPECT_EQ(asset.value().contentType, c.contentType);
  EXPECT_EQ(asset.value().bytes, fixtureFile(c.served));
}

// A name without an extension can find its page (/about gives /about.html) or a folder's index
// (/help gives /help/index.html). What matches nothing gets /index.html with the HTML type, even a
// missing .js file.
INSTANTIATE_TEST_SUITE_P(
    Table, AssetLookupTest,
    ::testing::Values(
        LookupCase{"/", "/index.html", "text/html; charset=utf-8"},
        LookupCase{"/index.html", "/index.html", "text/html; charset=utf-8"},
        LookupCase{"/profile", "/index.html", "text/html; charset=utf-8"},
        LookupCase{"/market/items/42", "/index.html", "text/html; charset=utf-8"},
        LookupCase{"/assets/missing.js", "/index.html", "text/html; charset=utf-8"},
        LookupCase{"/about", "/about.html", "text/html; charset=utf-8"},
        LookupCase{"/help", "/help/index.html", "text/html; charset=utf-8"},
        LookupCase{"/help/", "/help/index.html", "text/html; charset=utf-8"},
        LookupCase{"/assets/index-test.css", "/assets/index-test.css", "text/css; charset=utf-8"},
        LookupCase{"/assets/index-test.js", "/assets/index-test.js", "text/javascript; charset=utf-8"},
        LookupCase{"/favicon.svg", "/favicon.svg", "image/svg+xml"}));

// originalSize counts the unpacked bytes, while data and size describe the stored, compressed
// ones.
TEST(AssetTable, StoresBrotliNotTheRawBytes) {
  const AssetTable table(testing::fixtureAssets());
  const AssetEntry* css = table.find("/assets/index-test.css");
  ASSERT_NE(css, nullptr);
  const std::string raw = fixtureFile("/assets/index-test.css");
  EXPECT_EQ(css->originalSize, raw.size());
  EXPECT_NE(std::string(reinterpret_cast<const char*>(css->data), css->size), raw);
}

// Even the fallback page is absent here, so the lookup itself fails.
TEST(AssetTable, WithoutAPageFailsInsteadOfServingNothing) {
  const AssetTable empty({});
  auto asset = empty.serve("/");
  ASSERT_FALSE(asset.ok());
  EXPECT_EQ(asset.error().kind, ErrorKind::not_found);
}

// The entry is found but its four bytes do not unpack to the claimed 100, hence platform and not
// not_found.
TEST(AssetTable, DamagedDataIsAnErrorNotGarbage) {
  static const unsigned char junk[] = {0xff, 0xff, 0xff, 0xff};
  const AssetEntry entries[] = {{"/index.html", junk, sizeof junk, 100}};
  auto asset = AssetTable(entries).serve("/");
  ASSERT_FALSE(asset.ok());
  EXPECT_EQ(asset.error().kind, ErrorKind::platform);
}

// The case of the extension does not matter, and only a dot in the last path segment counts:
// /dir.v2/file has none there.
TEST(ContentType, ByExtension) {
  EXPECT_EQ(contentTypeFor("/assets/vorlane-logo-BFZOeaur.png"), "image/png");
  EXPECT_EQ(contentTypeFor("/assets/index-BLHPcDEi.CSS"), "text/css; charset=utf-8");
  EXPECT_EQ(contentTypeFor("/fonts/a.woff2"), "font/woff2");
  EXPECT_EQ(contentTypeFor("/LICENSE"), "application/octet-stream");
  EXPECT_EQ(contentTypeFor("/dir.v2/file"), "application/octet-stream");
}

}  // namespace
}  // namespace vorlane
