#include "page_texts.hpp"

#include <algorithm>

namespace vorlane {

Result<Unit> readPageTexts(const Json& args, std::initializer_list<PageTextField> fields) {
  for (const auto& [name, out] : fields) {
    const auto it = args.is_object() ? args.find(name) : args.end();
    const bool text = args.is_object() && it != args.end() && it->is_string();
    if (!text ||
        std::all_of(it->get_ref<const std::string&>().begin(), it->get_ref<const std::string&>().end(),
                    [](unsigned char c) { return c == ' ' || c == '\t'; })) {
      return makeError(ErrorKind::invalid_argument,
                       std::string("invalid argument `") + name + "`: expected a text");
    }
    *out = it->get<std::string>();
  }
  return Unit{};
}

}  // namespace vorlane
