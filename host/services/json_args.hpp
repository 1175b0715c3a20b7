#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "../core/command.hpp"

namespace vorlane::services {

// Argument readers for bridge calls: a wrong or missing field is an
// invalid_argument error naming the field, never an exception.
inline Error argumentError(std::string_view name, std::string_view want) {
  return makeError(ErrorKind::invalid_argument,
                   "invalid argument `" + std::string(name) + "`: expected " + std::string(want));
}

inline Result<std::string> stringArg(const Json& args, std::string_view name) {
  if (!args.is_object()) return argumentError(name, "a text");
  const auto it = args.find(name);
  if (it == args.end() || !it->is_string()) return argumentError(name, "a text");
  return it->get<std::string>();
}

inline Result<std::uint64_t> handleArg(const Json& args, std::string_view name) {
  if (!args.is_object()) return argumentError(name, "a handle number");
  const auto it = args.find(name);
  if (it == args.end() || !it->is_number_unsigned()) {
    // Page numbers arrive as doubles when they went through JavaScript.
    if (it != args.end() && it->is_number_float()) {
      const double value = it->get<double>();
      if (value >= 0 && value < 9007199254740992.0 &&
          value == static_cast<double>(static_cast<std::uint64_t>(value))) {
        return static_cast<std::uint64_t>(value);
      }
    }
    return argumentError(name, "a handle number");
  }
  return it->get<std::uint64_t>();
}

}  // namespace vorlane::services
