/*
 * Checks length, then validity, then blankness, and answers with the first failure, so an
 * oversized text is refused without being scanned.
 */
#include "session_text.hpp"

#include <string>

#include "utf8_text.hpp"
#include "white_space.hpp"

namespace vorlane::services {

Result<Unit> checkSessionText(std::string_view text) {
  // The limit itself passes: 1048576 bytes are accepted, 1048577 are not.
  if (text.size() > kMaxSessionTextBytes) {
    return makeError(ErrorKind::invalid_argument,
                     "auth session too large (more than " + std::to_string(kMaxSessionTextBytes) + " bytes)");
  }
  if (!isWholeText(text)) return makeError(ErrorKind::invalid_argument, "not valid text");
  if (isBlankText(text)) return makeError(ErrorKind::invalid_argument, "empty auth session");
  return Unit{};
}

}  // namespace vorlane::services
