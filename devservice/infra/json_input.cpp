/*
 * Measures nesting with a flat scan before the parser sees the text; too deep and malformed input
 * both come back as a discarded value, without an exception.
 */
#include "infra/json_input.hpp"

namespace vorlane::dev {

bool jsonDepthWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        // The character after a backslash is skipped, so \" does not end the string.
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With maxDepth 1, [[1]] fails at its second bracket.
      if (++depth > maxDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

json parseJsonInput(std::string_view text) {
  if (!jsonDepthWithin(text)) return json(json::value_t::discarded);
  return json::parse(text, nullptr, false);
}

}  // namespace vorlane::dev
