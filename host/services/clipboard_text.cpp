/*
 * Checks text before it goes to the clipboard; the length test comes first, so oversized text is
 * refused without being scanned.
 */
#include "clipboard.hpp"
#include "utf8_text.hpp"

namespace vorlane::services {

Result<Unit> checkClipboardText(std::string_view text) {
  if (text.size() > kMaxClipboardTextBytes) {
    return makeError(ErrorKind::invalid_argument, "text too large for the clipboard (more than 16 MiB)");
  }
  if (!isWholeText(text)) return makeError(ErrorKind::invalid_argument, "not valid text");
  return Unit{};
}

}  // namespace vorlane::services
