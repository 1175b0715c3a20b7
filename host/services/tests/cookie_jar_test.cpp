// The cookie jar's file: read line by line, capped, kept private and tidy.
#include "cookie_jar.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../core/log.hpp"
#include "cookie_lines.hpp"

namespace vorlane::services {
namespace {

// Builds one line of the Netscape cookie format: host, subdomain flag, path, secure flag, expiry,
// name and value, parted by tabs. The subdomain flag is always FALSE here, even for a host with a
// leading dot, and expiry 0 marks a session cookie.
std::string line(const std::string& host, const std::string& name, const std::string& value = "v",
                 const std::string& path = "/", const std::string& expires = "0") {
  return host + "\tFALSE\t" + path + "\tTRUE\t" + expires + "\t" + name + "\t" + value;
}

// Relies on the name being the last tab-separated field of the key.
std::vector<std::string> names(const std::vector<CookieLine>& cookies) {
  std::vector<std::string> out;
  for (const auto& cookie : cookies) out.push_back(cookie.key.substr(cookie.key.rfind('\t') + 1));
  return out;
}

TEST(CookieLines, OneBadLineLosesOnlyItself) {
  // Of these lines sid, odd and h survive: odd despite its CR LF, h behind its #HttpOnly_ prefix.
  // Garbage, the expiry "soon", an expiry of 1000 when now is 1700000000, and a NUL in the value
  // each cost one line. The 33 is the full length of the NUL line, which a plain literal would cut
  // short. The last line has no newline and still counts.
  const std::string text =
      "# Netscape HTTP Cookie File\n" + line("127.0.0.1", "sid", "abc") +
      "\n"
      "garbage line\n" +
      line("127.0.0.1", "odd", "x", "v1") + "\r\n" + line("127.0.0.1", "late", "x", "/", "soon") + "\n" +
      "#HttpOnly_" + line(".example.com", "h", "1", "/v1", "1999999999") + "\n" +
      line("127.0.0.1", "gone", "x", "/", "1000") + "\n" +
      std::string("127.0.0.1\tFALSE\t/\tTRUE\t0\tnul\ta\0b\n", 33) + line("127.0.0.1", "sid", "newer");
  const auto cookies = readCookieFile(text, 1700000000, CookieLimits{});
  EXPECT_EQ(names(cookies), (std::vector<std::string>{"sid", "odd", "h"}));
  EXPECT_EQ(cookies[0].text, line("127.0.0.1", "sid", "newer"));   // value replaced, place kept
  EXPECT_EQ(cookies[1].text, line("127.0.0.1", "odd", "x", "/"));  // path normalised
  EXPECT_EQ(cookies[2].host, "example.com");
  // What the reader keeps must come out as a file the strict check accepts.
  EXPECT_TRUE(isValidCookieFile(cookieFileText(cookies)));
}

TEST(CookieLines, CapEvictsTheOldestPerHostThenOverall) {
  std::vector<CookieLine> cookies;
  for (int i = 0; i < 6; ++i) cookies.push_back(*readCookieLine(line("a.test", "a" + std::to_string(i))));
  for (int i = 0; i < 3; ++i) cookies.push_back(*readCookieLine(line("b.test", "b" + std::to_string(i))));
  cookies.insert(cookies.begin() + 2, *readCookieLine(line(".A.test", "a-dot")));  // same host
  // Oldest first, a.test holds a0, a1, a-dot, a2, a3, a4, a5. The cap of 4 per request leaves a2
  // to a5, and with b0 to b2 that makes seven. The total of 6 then drops the oldest left, a2.
  const auto capped = capCookies(cookies, CookieLimits{.total = 6, .perRequest = 4});
  EXPECT_EQ(names(capped), (std::vector<std::string>{"a3", "a4", "a5", "b0", "b1", "b2"}));
  const auto perHostOnly = capCookies(cookies, CookieLimits{.total = 100, .perRequest = 4});
  EXPECT_EQ(names(perHostOnly), (std::vector<std::string>{"a2", "a3", "a4", "a5", "b0", "b1", "b2"}));
}

// A domain cookie goes to every host under its domain, so it counts against each of them; a host
// cookie only against its own host. Bytes count like the request's Cookie header.
TEST(CookieLines, CapKeepsWhatOneRequestCarries) {
  // The TRUE flag makes this a domain cookie; line() writes FALSE and so makes host cookies.
  const auto domainLine = [](const std::string& name) {
    return ".shop.test\tTRUE\t/\tTRUE\t0\t" + name + "\tv";
  };
  std::vector<CookieLine> cookies;
  cookies.push_back(*readCookieLine(line("api.shop.test", "h0")));
  cookies.push_back(*readCookieLine(domainLine("d0")));
  cookies.push_back(*readCookieLine(line("api.shop.test", "h1")));
  cookies.push_back(*readCookieLine(line("other.test", "o0")));
  cookies.push_back(*readCookieLine(domainLine("d1")));
  cookies.push_back(*readCookieLine(line("shop.test", "s0")));
  cookies.push_back(*readCookieLine(line("api.shop.test", "h2")));
  // Going from newest to oldest, h2, s0, d1, o0 and h1 find room. By then api.shop.test has its
  // three, so d0 and h0 are dropped. The survivors keep their original order.
  const auto capped = capCookies(cookies, CookieLimits{.total = 100, .perRequest = 3});
  // api.shop.test takes h2, d1 and h1 and is full: d0 goes although shop.test had room for it.
  EXPECT_EQ(names(capped), (std::vector<std::string>{"h1", "o0", "d1", "s0", "h2"}));

  // "Cookie: " is 8 bytes and each "k0=0123456789; " 15: two take 38, three 53.
  std::vector<CookieLine> sized;
  for (int i = 0; i < 3; ++i)
    sized.push_back(*readCookieLine(line("a.test", "k" + std::to_string(i), "0123456789")));
  EXPECT_EQ(names(capCookies(sized, CookieLimits{.requestBytes = 38})),
            (std::vector<std::string>{"k1", "k2"}));
  EXPECT_EQ(names(capCookies(sized, CookieLimits{.requestBytes = 53})),
            (std::vector<std::string>{"k0", "k1", "k2"}));
  // One byte short of what three cookies need, so the oldest, k0, goes. The 38 and 53 above show
  // that an exact fit is allowed.
  EXPECT_EQ(names(capCookies(sized, CookieLimits{.requestBytes = 52})),
            (std::vector<std::string>{"k1", "k2"}));
}

// Works in a folder named after the process id. The folder is made before any jar opens, so that a
// test can plant files and modes for the jar to find.
class CookieJarFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(folder());
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path folder() const { return root_ / "com.vorlane.desktop"; }
  std::filesystem::path file() const { return folder() / ".cookies"; }

  void write(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a jar reads it.
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string read() const {
    std::ifstream in(file(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static unsigned mode(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Masks off the file type and keeps the permission bits.
    return info.st_mode & 0777;
  }

  std::filesystem::path root_ =
      std::filesystem::temp_directory_path() / ("vorlane-jar-" + std::to_string(::getpid()));
};

// How many cookies the jar holds in memory, as the client lists them.
std::size_t held(CookieJar& jar) {
  const CurlEasyPtr easy(curl_easy_init());
  // The cookies live in the jar's share, so a fresh handle attached to it sees all of them.
  curl_easy_setopt(easy.get(), CURLOPT_SHARE, jar.share());
  curl_slist* raw = nullptr;
  // libcurl allocates this list and the caller must free it. It stays null when there are no
  // cookies, which counts as 0.
  curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &raw);
  const CurlSlistPtr list(raw);
  std::size_t count = 0;
  for (const curl_slist* item = list.get(); item != nullptr; item = item->next) ++count;
  return count;
}

TEST_F(CookieJarFileTest, LoadKeepsValidLinesTightensModesAndRemovesStaleTempFiles) {
  write(file(),
        line("127.0.0.1", "sid", "abc") + "\n" + line("127.0.0.1", "odd", "x", "v1") + "\nnot a cookie\n");
  ::chmod(file().c_str(), 0644);
  ::chmod(folder().c_str(), 0755);
  // Temporary files carry the writer's process id after ".cookies.tmp-". The jar must remove those
  // whose process is gone or whose id cannot be read, and leave those of a running process alone;
  // the parent of this test is sure to be running.
  const auto stale = folder() / ".cookies.tmp-999999999-0";  // no such process
  const auto broken = folder() / ".cookies.tmp-garbage";
  const auto live = folder() / (".cookies.tmp-" + std::to_string(::getppid()) + "-0");  // still writing
  // Looks like a temporary file but does not start with the jar's file name, so it is not the
  // jar's to delete.
  const auto other = folder() / "keep.tmp-1-0";
  for (const auto& path : {stale, broken, live, other}) write(path, "x");

  // The constructor alone does everything checked below: it tightens the modes, sweeps the folder,
  // loads the cookies and writes the tidied file back.
  CookieJar jar(file());
  EXPECT_EQ(mode(file()), 0600u);
  EXPECT_EQ(mode(folder()), 0700u);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_FALSE(std::filesystem::exists(broken));
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_TRUE(std::filesystem::exists(other));

  const std::string text = read();
  EXPECT_TRUE(isValidCookieFile(text)) << text;
  EXPECT_NE(text.find(line("127.0.0.1", "sid", "abc")), std::string::npos);
  // The relative path "v1" has been rewritten as "/".
  EXPECT_NE(text.find(line("127.0.0.1", "odd", "x", "/")), std::string::npos);
  EXPECT_EQ(text.find("not a cookie"), std::string::npos);
  EXPECT_EQ(held(jar), 2u);
}

TEST_F(CookieJarFileTest, NewCookiesPastTheCapEvictTheOldestInMemoryAndOnDisk) {
  std::string text;
  for (int i = 0; i < 5; ++i) text += line("127.0.0.1", "c" + std::to_string(i)) + "\n";
  write(file(), text);
  // Five cookies against a cap of 4, so c0 is dropped while loading.
  CookieJar jar(file(), CookieLimits{.total = 4, .perRequest = 4});
  EXPECT_EQ(held(jar), 4u);
  EXPECT_EQ(read().find("\tc0\t"), std::string::npos);  // the oldest went at load

  const CurlEasyPtr easy(curl_easy_init());
  curl_easy_setopt(easy.get(), CURLOPT_SHARE, jar.share());
  // Puts the cookie straight into the shared store, without a server reply. The cap is applied by
  // persist, which must get a handle attached to the same share.
  curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line("127.0.0.1", "fresh").c_str());
  jar.persist(easy.get());
  const std::string after = read();
  // c1 to c4 plus fresh make five again, so c1, now the oldest, is evicted.
  EXPECT_EQ(after.find("\tc1\t"), std::string::npos) << after;
  for (const char* name : {"\tc2\t", "\tc3\t", "\tc4\t", "\tfresh\t"}) {
    EXPECT_NE(after.find(name), std::string::npos) << name;
  }
  EXPECT_EQ(held(jar), 4u);

  // The file keeps arrival order, so the next restart evicts the right one.
  CookieJar again(file(), CookieLimits{.total = 3, .perRequest = 3});
  // The file held c2, c3, c4 and fresh; with a cap of 3, c2 goes and the newest stays.
  EXPECT_EQ(read().find("\tc2\t"), std::string::npos);
  EXPECT_NE(read().find("\tfresh\t"), std::string::npos);
}

// The jar's folder on a small file system of its own that then fills up or turns read-only: the
// last good file stays whole, the jar goes on in memory, and the log says why. Needs the right
// to mount (root in the build container); skipped without it.
enum class DiskFault { full, readOnly };

class CookieJarDiskFaultTest : public CookieJarFileTest, public ::testing::WithParamInterface<DiskFault> {
 protected:
  void SetUp() override {
    // The base class makes the folder, which has to exist before something can be mounted on it.
    CookieJarFileTest::SetUp();
    const std::string mount =
        "mount -t tmpfs -o size=64k,mode=0700 vorlane-jar-test '" + folder().string() + "'";
    // The user is checked first, so without root no mount is even tried.
    if (::geteuid() != 0 || std::system((mount + " 2>/dev/null").c_str()) != 0) {
      GTEST_SKIP() << "mounting a small file system is not permitted here";
    }
    // Set only after a successful mount, because TearDown also runs for a skipped test and must
    // not unmount what was never mounted.
    mounted_ = true;
  }
  void TearDown() override {
    // Unmounts before the base class deletes the tree: a mount point cannot be removed, nor can
    // files on a read-only file system.
    if (mounted_) std::system(("umount '" + folder().string() + "'").c_str());
    CookieJarFileTest::TearDown();
  }

  bool mounted_ = false;
};

TEST_P(CookieJarDiskFaultTest, KeepsTheLastGoodFileAndLogsWhy) {
  // The log lies outside the mounted folder, so it can still be written once that folder is full
  // or read-only.
  const auto logFile = root_ / "vorlane.log";
  log::start(logFile);
  write(file(), line("127.0.0.1", "sid", "first") + "\n");
  CookieJar jar(file());
  // Read back after the jar has rewritten the file, since the later comparison is byte for byte
  // and the planted text has no header.
  const std::string good = read();  // as the jar writes it
  ASSERT_NE(good.find("\tsid\tfirst"), std::string::npos) << good;

  if (GetParam() == DiskFault::full) {
    std::ofstream filler(folder() / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Flushing after each block brings the failure out here instead of leaving it in the stream's
    // buffer. At 4096 bytes a block, 64 KiB is used up within sixteen rounds.
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  } else {
    ASSERT_EQ(std::system(("mount -o remount,ro '" + folder().string() + "'").c_str()), 0);
  }

  const CurlEasyPtr easy(curl_easy_init());
  curl_easy_setopt(easy.get(), CURLOPT_SHARE, jar.share());
  // Two failing saves in a row: the second shows that the jar goes on working and that the warning
  // is not repeated.
  for (const char* value : {"second", "third"}) {
    curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line("127.0.0.1", "sid", value).c_str());
    jar.persist(easy.get());
  }
  EXPECT_EQ(read(), good);
  // Both values belong to the same cookie, so they replace the first and the count stays at one.
  EXPECT_EQ(held(jar), 1u);  // the newest value, in memory
  // A failed save must also clean up the temporary file it was writing.
  for (const auto& entry : std::filesystem::directory_iterator(folder())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }

  log::stop();
  std::ifstream in(logFile);
  std::ostringstream text;
  text << in.rdbuf();
  // The system's own texts for ENOSPC and EROFS, which the log line must end with.
  const std::string why = GetParam() == DiskFault::full ? "No space left on device" : "Read-only file system";
  // The check after this one depends on it: if the warning were missing, both searches would
  // return npos and compare equal.
  EXPECT_NE(text.str().find("WARN  cookie jar: cannot save; the last good file stays: " + why),
            std::string::npos)
      << text.str();
  // Once, not at every reply.
  EXPECT_EQ(text.str().find("cookie jar: cannot save"), text.str().rfind("cookie jar: cannot save"));
  // Cookie values must not end up in the log.
  EXPECT_EQ(text.str().find("third"), std::string::npos);
}

// The returned names become part of the test names, where GoogleTest takes only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Faults, CookieJarDiskFaultTest,
                         ::testing::Values(DiskFault::full, DiskFault::readOnly), [](const auto& info) {
                           return info.param == DiskFault::full ? "Full" : "ReadOnly";
                         });

}  // namespace
}  // namespace vorlane::services
