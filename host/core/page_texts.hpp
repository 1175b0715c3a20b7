#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "command.hpp"

namespace vorlane {

// Longer does not fit on a button or a menu entry.
inline constexpr std::size_t kMaxLabelChars = 64;

// Why `text` cannot be the label of one of the window's buttons or menu entries, nothing when it can: it must
// be UTF-8 without control characters (a NUL would cut it, a line break would leave an empty-looking button),
// show something once white space and invisible characters are left out, and hold at most kMaxLabelChars
// characters.
[[nodiscard]] std::optional<std::string_view> labelFault(std::string_view text);

// One text the page hands the host for its own widgets, and where it goes.
using PageTextField = std::pair<const char*, std::string*>;

// Reads the named labels of a page call: each must be there as a text that labelFault() takes. On refusal
// nothing is written and the error names the first field that is not.
[[nodiscard]] Result<Unit> readPageTexts(const Json& args, std::initializer_list<PageTextField> fields);

}  // namespace vorlane
