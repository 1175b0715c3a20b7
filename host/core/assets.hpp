#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "result.hpp"

namespace vorlane {

// One file of the page build, brotli-compressed at build time.
struct AssetEntry {
  std::string_view path;  // request path, "/index.html"
  const unsigned char* data;
  std::size_t size;
  std::size_t originalSize;
};

struct Asset {
  std::string path;  // the entry that answered
  std::string contentType;
  std::string bytes;  // decompressed
};

// Read-only view over a generated table; entries sorted by path.
class AssetTable {
 public:
  explicit AssetTable(std::span<const AssetEntry> entries) : entries_(entries) {}

  // As given, + ".html", + "/index.html", else "/index.html". Fails only when the table
  // has no page or its data is damaged.
  [[nodiscard]] Result<Asset> serve(std::string_view requestPath) const;
  [[nodiscard]] const AssetEntry* find(std::string_view path) const;
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  std::span<const AssetEntry> entries_;
};

[[nodiscard]] std::string_view contentTypeFor(std::string_view path);

}  // namespace vorlane
