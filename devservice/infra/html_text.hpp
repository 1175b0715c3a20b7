#pragma once

#include <string>

namespace vorlane::dev {

// Text made safe to place inside HTML elements and quoted attributes.
std::string escapeHtml(const std::string& text);

}  // namespace vorlane::dev
