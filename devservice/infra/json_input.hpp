#pragma once

#include <string_view>

#include "infra/envelope.hpp"

namespace vorlane::dev {

// No request or reply of the service nests deeper than this.
constexpr int kMaxJsonDepth = 64;

// True when no array or object in `text` lies deeper than maxDepth levels,
// counting the outermost as one. Brackets inside strings do not count.
bool jsonDepthWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

// JSON from a client: a discarded value when malformed or nested too deep, so
// hostile input can never recurse through the parser or the printer.
json parseJsonInput(std::string_view text);

}  // namespace vorlane::dev
