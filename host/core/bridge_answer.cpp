#include "bridge_answer.hpp"

#include <algorithm>

namespace vorlane {
namespace {

// Plain ASCII without NUL goes through as it is; anything else keeps the JSON envelope,
// which replaces bad UTF-8 the way the page expects.
bool isPlainAscii(const std::string& text) {
  unsigned char low = 0xff;
  unsigned char high = 0;
  for (const char c : text) {
    low = std::min(low, static_cast<unsigned char>(c));
    high = std::max(high, static_cast<unsigned char>(c));
  }
  return text.empty() || (low > 0 && high < 0x80);
}

}  // namespace

std::string answerText(Result<Json> result) {
  // The answer of most calls but the forwarding's, made without building it.
  if (result.ok() && result.value().is_null()) return R"({"ok":true,"value":null})";
  if (result.ok() && result.value().is_string() &&
      isPlainAscii(result.value().get_ref<const std::string&>())) {
    std::string out = std::move(result.value().get_ref<std::string&>());
    // In place when the text has room for the mark (body pieces are made with it).
    out.insert(out.begin(), kTextAnswerMark);
    return out;
  }
  Json out = result.ok() ? Json{{"ok", true}, {"value", std::move(result).value()}}
                         : Json{{"ok", false}, {"error", result.error().message}};
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vorlane
