#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorlane::dev {

// The three-level tree a used item is published under; its top level is the market's categories.
struct PublishCategory {
  std::int64_t id;
  std::int64_t parentId;  // 0 at the top
  std::string name;       // "中文|한국어"
  std::int64_t marketCategory;
  bool hasChild;
};

std::vector<PublishCategory> publishCategoriesUnder(std::int64_t parentId);
// The category with this id, or nullptr.
const PublishCategory* findPublishCategory(std::int64_t id);

}  // namespace vorlane::dev
