#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "command.hpp"

namespace vorlane {

// One text the page hands the host for its own widgets, and where it goes.
using PageTextField = std::pair<const char*, std::string*>;

// Reads the named texts of a page call: each must be there as a text with more than blanks.
// On refusal the error names the first field that is not.
[[nodiscard]] Result<Unit> readPageTexts(const Json& args, std::initializer_list<PageTextField> fields);

}  // namespace vorlane
