#pragma once

#include <string>

#include "../core/result.hpp"

namespace vorlane::services {

// Puts plain text on the system clipboard (gtk.clipboard.cpp). UI thread only.
Result<Unit> writeClipboardText(const std::string& text);

}  // namespace vorlane::services
