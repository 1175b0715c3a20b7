// Time to open the cookie jar (what the host does before its window opens) for
// files of 5,000 and 40,000 cookies, against reading the same file in the same
// run. The first load caps an over-full file and writes it back; the steady
// load reads the file as the jar keeps it. Linear loading keeps the 40,000/5,000 ratio near the size ratio
// (8) or below (the jar keeps at most its cap); quadratic loading would be near 64.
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

// Median of the timed part of `run`; `prepare` runs before each, untimed.
template <class Prepare, class Run>
double medianMs(Prepare&& prepare, Run&& run) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    prepare();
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
  double firstLoadMs;   // an over-full file: capped and written back
  double steadyLoadMs;  // the file as the jar keeps it
};

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

Figures measure(const std::filesystem::path& folder, int count) {
  const auto file = folder / ".cookies";
  const std::string text = jarText(count);
  Figures out{count, text.size(), 0, 0, 0};
  const auto writeOriginal = [&] { std::ofstream(file, std::ios::binary) << text; };
  out.readMs = medianMs(writeOriginal, [&] {
    if (readAll(file).size() != text.size()) std::abort();
  });
  out.firstLoadMs = medianMs(writeOriginal, [&] { const vorlane::services::CookieJar jar(file); });
  out.steadyLoadMs = medianMs([] {}, [&] { const vorlane::services::CookieJar jar(file); });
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
  std::printf("%8s %10s %10s %16s %16s %12s\n", "cookies", "bytes", "read (ms)", "first load (ms)",
              "steady load (ms)", "first / read");
  for (const auto& f : figures) {
    std::printf("%8d %10zu %10.2f %16.2f %16.2f %12.1f\n", f.cookies, f.bytes, f.readMs, f.firstLoadMs,
                f.steadyLoadMs, f.firstLoadMs / f.readMs);
  }
  std::printf("40,000 / 5,000 first load: %.2f (size ratio 8; quadratic would be about 64)\n",
              figures[1].firstLoadMs / figures[0].firstLoadMs);
  std::printf("5,000 cookies: first load %.2f ms, steady %.2f ms (target: under 50 ms)\n",
              figures[0].firstLoadMs, figures[0].steadyLoadMs);
  return 0;
}
