// Time to open the cookie jar (what the host does before its window opens) for
// files of 5,000 and 40,000 cookies, against reading the same file in the same
// run. Linear loading keeps the 40,000/5,000 ratio near the size ratio (8) or
// below (the jar keeps at most its cap); quadratic loading would be near 64.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cookie_jar.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 7;

// `count` cookies spread over hosts of 20 cookies each, as many sites leave them.
std::string jarText(int count) {
  std::string text = "# Netscape HTTP Cookie File\n";
  for (int i = 0; i < count; ++i) {
    text += ".site" + std::to_string(i / 20) + ".example\tTRUE\t/\tTRUE\t4102444800\tc" +
            std::to_string(i % 20) + "\tv" + std::to_string(i) + "\n";
  }
  return text;
}

template <class F>
double medianMs(F&& run) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = Clock::now();
    run();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

struct Figures {
  int cookies;
  std::size_t bytes;
  double readMs;
  double loadMs;
};

Figures measure(const std::filesystem::path& folder, int count) {
  const auto file = folder / ".cookies";
  const std::string text = jarText(count);
  Figures out{count, text.size(), 0, 0};
  out.readMs = medianMs([&] {
    std::ofstream(file, std::ios::binary) << text;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (content.str().size() != text.size()) std::abort();
  });
  out.loadMs = medianMs([&] {
    std::ofstream(file, std::ios::binary) << text;  // the jar rewrites a capped file
    const vorlane::services::CookieJar jar(file);
  });
  return out;
}

}  // namespace

int main() {
  const auto folder =
      std::filesystem::temp_directory_path() / ("vorlane-jar-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::vector<Figures> figures;
  for (const int count : {5000, 40000}) figures.push_back(measure(folder, count));
  std::filesystem::remove_all(folder);

  std::printf("cookie jar load, median of %d runs\n", kRuns);
  std::printf("%8s %10s %12s %12s %14s\n", "cookies", "bytes", "read (ms)", "load (ms)", "load / read");
  for (const auto& f : figures) {
    std::printf("%8d %10zu %12.2f %12.2f %14.1f\n", f.cookies, f.bytes, f.readMs, f.loadMs,
                f.loadMs / f.readMs);
  }
  const double ratio = figures[1].loadMs / figures[0].loadMs;
  std::printf("40,000 / 5,000 load time: %.2f (size ratio 8; quadratic would be about 64)\n", ratio);
  std::printf("5,000 cookies: %.2f ms (target: under 50 ms)\n", figures[0].loadMs);
  return 0;
}
