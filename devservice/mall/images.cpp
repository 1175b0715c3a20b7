// Mall product pictures drawn on request as SVG: a parcel on a colour taken
// from the category, the product and the image number.
#include <sstream>

#include "mall/wiring.hpp"

namespace vorlane::dev {

namespace {

// The same three numbers give the same picture. Category 2, product 1, image 0 has a seed of
// 2654435761, so the hue is 2 * 47 + 1 = 95 and the lift 1; image 1 gives 132 and 8. Pictures of
// one category stay within a band of 60 degrees.
std::string productSvg(int category, std::int64_t product, int index) {
  auto seed = static_cast<std::uint64_t>(product) * 2654435761u + static_cast<std::uint64_t>(index) * 97u;
  int hue = static_cast<int>((static_cast<std::uint64_t>(category) * 47u + seed % 60u) % 360u);
  int lift = static_cast<int>(seed % 30u);
  std::ostringstream svg;
  svg << R"(<svg xmlns="http://www.w3.org/2000/svg" width="480" height="480" viewBox="0 0 480 480">)"
      << "<rect width=\"480\" height=\"480\" fill=\"hsl(" << hue << ",45%,88%)\"/>"
      << "<g transform=\"translate(0 " << -lift << ")\">"
      << "<path d=\"M120 180l120-60 120 60v150l-120 60-120-60z\" fill=\"hsl(" << hue << ",55%,52%)\"/>"
      << "<path d=\"M120 180l120 60 120-60M240 240v150\" fill=\"none\" stroke=\"#fff\" stroke-width=\"8\" "
      << "stroke-linejoin=\"round\"/>"
      << "<path d=\"M180 150l120 60\" stroke=\"hsl(" << (hue + 180) % 360
      << ",60%,60%)\" stroke-width=\"14\"/>"
      << "</g>"
      << R"(<text x="240" y="450" font-family="sans-serif" font-size="24" fill="#333" text-anchor="middle">)"
      << "No." << product << " · " << index << "</text></svg>";
  return svg.str();
}

}  // namespace

void registerMallImages(httplib::Server& http, ServiceState&) {
  // The digit limits keep std::stoi and std::stoll within range, so they cannot throw. The product
  // is not looked up, so an unknown number gets a picture too.
  http.Get(R"(/img/mall/(\d{1,6})/(\d{1,9})-(\d{1,2})\.svg)",
           [](const httplib::Request& req, httplib::Response& res) {
             res.set_header("Cache-Control", "public, max-age=86400");
             res.set_content(
                 productSvg(std::stoi(req.matches[1]), std::stoll(req.matches[2]), std::stoi(req.matches[3])),
                 "image/svg+xml");
           });
}

}  // namespace vorlane::dev
