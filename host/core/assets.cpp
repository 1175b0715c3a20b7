/*
 * Answers page requests from a table of compressed files held in memory. A request path is tried
 * in several spellings through a binary search, the entry found is decompressed into a fresh
 * string, and its content type comes from the file extension. The table is not changed, and
 * nothing decompressed is kept between calls.
 */
#include "assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace vorlane {
namespace {

constexpr std::string_view kPage = "/index.html";

constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".avif", "image/avif"},
    {".ico", "image/x-icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
    {".wasm", "application/wasm"},
}};

Result<std::string> decompress(const AssetEntry& entry) {
  std::string out(entry.originalSize, '\0');
  // Holds the room available going in and the number of bytes produced coming out.
  size_t written = out.size();
  const auto status =
      BrotliDecoderDecompress(entry.size, entry.data, &written, reinterpret_cast<uint8_t*>(out.data()));
  // A stream that decodes well but comes out shorter than the recorded size is also treated as
  // damaged.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || written != entry.originalSize) {
    return makeError(ErrorKind::platform, "damaged asset " + std::string(entry.path));
  }
  return out;
}

}  // namespace

std::string_view contentTypeFor(std::string_view path) {
  const auto slash = path.rfind('/');
  // Only the last path segment is searched, so a dot in a folder name is not taken for an
  // extension.
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string ext(name.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [suffix, type] : kTypes) {
      if (ext == suffix) return type;
    }
  }
  return "application/octet-stream";
}

const AssetEntry* AssetTable::find(std::string_view path) const {
  // Relies on the entries being sorted by path in byte order; in an unsorted table existing files
  // could be missed.
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                                   [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  return it != entries_.end() && it->path == path ? &*it : nullptr;
}

Result<Asset> AssetTable::serve(std::string_view requestPath) const {
  std::string given(requestPath);
  if (given.empty() || given.front() != '/') given.insert(given.begin(), '/');
  // Without its trailing slashes "/docs/" leads to "/docs/index.html" and not to a double slash;
  // "/" becomes empty and gives "/index.html".
  std::string base = given;
  while (!base.empty() && base.back() == '/') base.pop_back();

  const AssetEntry* entry = find(given);
  if (!entry) entry = find(given + ".html");
  if (!entry) entry = find(base + "/index.html");
  // An unknown path gets the main page and not an error.
  if (!entry) entry = find(kPage);
  if (!entry) return makeError(ErrorKind::not_found, "the asset table has no page");

  auto bytes = decompress(*entry);
  if (!bytes) return bytes.error();
  // Path and type come from the entry that answered, so "/about" served by "/about.html" is sent
  // as HTML.
  return Asset{std::string(entry->path), std::string(contentTypeFor(entry->path)), std::move(bytes).value()};
}

}  // namespace vorlane
