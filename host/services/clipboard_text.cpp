#include "clipboard.hpp"
#include "utf8_text.hpp"

namespace vorlane::services {

Result<Unit> checkClipboardText(std::string_view text) {
  if (!isWholeText(text)) return makeError(ErrorKind::invalid_argument, "not valid text");
  return Unit{};
}

}  // namespace vorlane::services
