#pragma once

#include <httplib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/db.hpp"
#include "infra/envelope.hpp"

namespace vorlane::dev {

// Tables of the neighbourhood feed: posts, comments and likes.
void createCommunitySchema(Db& db);
void dropCommunitySchema(Db& db);
// Seeds posts with their comments and likes; members and regions must exist.
void seedCommunity(Db& db, std::int64_t now);

struct CommunityClass {
  std::int64_t id;
  std::string zh;
  std::string ko;
};
// The feed's categories in display order; 22 is where members' own posts go.
const std::vector<CommunityClass>& communityClasses();
const CommunityClass* findCommunityClass(std::int64_t id);

// "ko" when the text holds Hangul, else "zh": what a member wrote decides the language.
std::string writtenLanguage(const std::string& text);

// The columns every post read selects, in this order; the caller appends WHERE and ORDER.
extern const char* const kPostSelect;
// A feed record from a row of kPostSelect; `liked` is the reader's own like.
json postRecord(const Statement& row, const std::string& origin, bool korean, bool liked);
// The same post as life_detail's article_info.
json articleRecord(const Statement& row, const std::string& origin, bool korean, bool liked);

// Pictures of seeded posts, drawn on request under /img/life/.
void registerCommunityImages(httplib::Server& http);

}  // namespace vorlane::dev
