#include "edit_menu.hpp"

#include <algorithm>

namespace vorlane {

std::vector<EditAction> editMenuActions(bool editable, bool overSelection, bool haveLabels) {
  if (!haveLabels) return {};
  if (editable) return {EditAction::cut, EditAction::copy, EditAction::paste, EditAction::selectAll};
  if (overSelection) return {EditAction::copy, EditAction::selectAll};
  return {};
}

Result<EditMenuLabels> editMenuLabelsFrom(const Json& args) {
  EditMenuLabels labels;
  const std::pair<const char*, std::string*> fields[] = {{"cut", &labels.cut},
                                                         {"copy", &labels.copy},
                                                         {"paste", &labels.paste},
                                                         {"selectAll", &labels.selectAll}};
  for (const auto& [name, out] : fields) {
    const auto it = args.is_object() ? args.find(name) : args.end();
    if (!args.is_object() || it == args.end() || !it->is_string() ||
        std::all_of(it->get_ref<const std::string&>().begin(), it->get_ref<const std::string&>().end(),
                    [](unsigned char c) { return c == ' ' || c == '\t'; })) {
      return makeError(ErrorKind::invalid_argument,
                       std::string("invalid argument `") + name + "`: expected a text");
    }
    *out = it->get<std::string>();
  }
  return labels;
}

}  // namespace vorlane
