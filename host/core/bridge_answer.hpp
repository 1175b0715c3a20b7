#pragma once

#include <string>

#include "command.hpp"
#include "result.hpp"

namespace vorlane {

// The reply text for one page call, the same on every web view. A successful text result that
// is plain ASCII (a body piece's base64, most of all) is the mark followed by the text itself: no
// JSON escaping on this side, no parsing on the page's. Anything else is the JSON envelope
// {"ok": …, "value"|"error": …}.
inline constexpr char kTextAnswerMark = '$';
[[nodiscard]] std::string answerText(Result<Json> result);

}  // namespace vorlane
