// Pictures drawn on request as SVG: one motif per market category on a
// colour taken from the item and image number, and plain avatars.
#include <array>
#include <sstream>

#include "market/wiring.hpp"

namespace vorlane::dev {

namespace {

// White line drawings on a 400×400 canvas centred at 200,190.
const std::map<int, std::string> kMotifs = {
    {101, R"(<rect x="140" y="80" width="120" height="220" rx="18"/><circle cx="200" cy="280" r="8"/>)"},
    {102, R"(<rect x="110" y="100" width="180" height="120" rx="8"/><path d="M80 240h240l-20 30H100z"/>)"},
    {103,
     R"(<rect x="135" y="70" width="130" height="250" rx="12"/><path d="M135 150h130M160 100v30M160 175v40"/>)"},
    {104, R"(<path d="M120 170v-60h160v60M100 170h200v60H100zM115 230v50M285 230v50"/>)"},
    {105, R"(<path d="M150 90l-60 40 25 45 30-15v130h110V160l30 15 25-45-60-40c-10 25-90 25-100 0z"/>)"},
    {106,
     R"(<rect x="160" y="120" width="80" height="170" rx="25"/><path d="M175 120v-30h50v30M160 180h80"/>)"},
    {107,
     R"(<circle cx="200" cy="190" r="95"/><path d="M105 190h190M200 95c-50 60-50 130 0 190M200 95c50 60 50 130 0 190"/>)"},
    {108,
     R"(<rect x="110" y="110" width="180" height="40" rx="4"/><rect x="125" y="160" width="170" height="40" rx="4"/><rect x="100" y="210" width="190" height="40" rx="4"/>)"},
    {109,
     R"(<rect x="155" y="150" width="90" height="150" rx="14"/><rect x="180" y="100" width="40" height="50"/><path d="M175 210h50"/>)"},
    {110,
     R"(<circle cx="200" cy="245" r="55"/><circle cx="200" cy="175" r="38"/><path d="M200 137V60M185 60h30M200 245h0"/>)"},
    {111,
     R"(<circle cx="125" cy="240" r="50"/><circle cx="275" cy="240" r="50"/><path d="M125 240l50-90h70l30 90M175 150l25 90 45-90M160 130h35"/>)"},
    {112,
     R"(<path d="M95 180h210c0 70-45 110-105 110S95 250 95 180zM150 150c0-30 20-40 20-60M210 150c0-30 20-40 20-60"/>)"},
};

// Spreads ids over hues 0 to 359, always the same for the same pair. The arithmetic is unsigned,
// so large ids wrap instead of overflowing. Item 1 with image 1 gives 2654476264 % 360 = 64; image
// 2 adds 183 and gives 247, so neighbouring pictures differ clearly.
int hueOf(std::int64_t a, std::int64_t b) {
  auto h = static_cast<std::uint64_t>(a) * 2654435761u + static_cast<std::uint64_t>(b) * 40503u;
  return static_cast<int>(h % 360);
}

// The drawing depends on the three arguments alone, so a URL keeps its picture without any file
// being stored.
std::string itemSvg(int category, std::int64_t item, int index) {
  // A category without a motif gets a plain circle instead of an error.
  auto motif = kMotifs.count(category) ? kMotifs.at(category) : R"(<circle cx="200" cy="190" r="90"/>)";
  int hue = hueOf(item, index);
  // The remainder 0 to 20 is shifted to a tilt of -10 to 10 degrees. Item 5 with image 1 gives 48
  // % 21 = 6, so -4.
  int tilt = static_cast<int>((item * 7 + index * 13) % 21) - 10;
  std::ostringstream svg;
  // The second gradient colour lies 40 degrees further round the wheel, and the modulo brings 330
  // back to 10. One raw string below needs the svg delimiter because its text contains a bracket
  // followed by a quote, which would end a plain one.
  svg << R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">)"
      << R"(<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">)"
      << "<stop offset=\"0\" stop-color=\"hsl(" << hue << ",55%,62%)\"/>"
      << "<stop offset=\"1\" stop-color=\"hsl(" << (hue + 40) % 360 << ",60%,42%)\"/>"
      << R"svg(</linearGradient></defs><rect width="400" height="400" fill="url(#g)"/>)svg"
      << "<g transform=\"rotate(" << tilt << " 200 190)\" fill=\"none\" stroke=\"#fff\" stroke-width=\"10\" "
      << "stroke-linecap=\"round\" stroke-linejoin=\"round\">" << motif << "</g>"
      << R"(<text x="200" y="370" font-family="sans-serif" font-size="22" fill="#fff" text-anchor="middle">)"
      << "No." << item << " · " << index << "</text></svg>";
  return svg.str();
}

std::string avatarSvg(std::int64_t member) {
  // The fixed second value makes the colour depend on the member alone.
  int hue = hueOf(member, 17);
  std::ostringstream svg;
  svg << R"(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">)"
      << "<circle cx=\"64\" cy=\"64\" r=\"64\" fill=\"hsl(" << hue << ",50%,55%)\"/>"
      << R"(<circle cx="64" cy="50" r="22" fill="#fff"/><path d="M24 112c6-26 22-38 40-38s34 12 40 38z" fill="#fff"/>)"
      << "</svg>";
  return svg.str();
}

void sendSvg(httplib::Response& res, const std::string& svg) {
  // Clients may keep a picture for a day, so a changed motif can take that long to show up.
  res.set_header("Cache-Control", "public, max-age=86400");
  res.set_content(svg, "image/svg+xml");
}

}  // namespace

// The handlers need no service state, as everything they draw comes from the path. Its patterns
// admit only digits, at most nine of them, so the number conversions can neither meet other text
// nor overflow.
void registerImages(httplib::Server& http, ServiceState&) {
  http.Get(R"(/img/items/(\d{1,6})/(\d{1,9})-(\d{1,2})\.svg)", [](const httplib::Request& req,
                                                                  httplib::Response& res) {
    // The groups are category, item and image number, in that order.
    sendSvg(res, itemSvg(std::stoi(req.matches[1]), std::stoll(req.matches[2]), std::stoi(req.matches[3])));
  });
  http.Get(R"(/img/avatars/(\d{1,9})\.svg)", [](const httplib::Request& req, httplib::Response& res) {
    sendSvg(res, avatarSvg(std::stoll(req.matches[1])));
  });
}

}  // namespace vorlane::dev
