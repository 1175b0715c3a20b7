/*
 * Checks call arguments against a static table that gives each command its fields and the kind of
 * value each one takes. The check walks the fields in table order and stops at the first that does
 * not fit, so an error names one argument. The dispatcher runs it after the permission check and
 * before it looks up the handler.
 */
#include "arguments.hpp"

#include <initializer_list>
#include <string_view>

namespace vorlane {
namespace {

enum class Kind { text, optionalText, handle, headerPairs, optionalBody };

struct Field {
  std::string_view name;
  Kind kind;
};

// The lists do not own their fields; they stay valid because the table below has static storage.
struct Shape {
  std::string_view command;
  std::initializer_list<Field> fields;
};

// A command with an empty field list still needs an object as its arguments, but its content is
// not looked at.
const Shape kShapes[] = {
    {"save_auth_session", {{"sessionJson", Kind::text}}},
    {"load_auth_session", {}},
    {"clear_auth_session", {}},
    {"http_fetch",
     {{"method", Kind::text},
      {"url", Kind::text},
      {"headers", Kind::headerPairs},
      {"body", Kind::optionalBody}}},
    {"http_fetch_send", {{"rid", Kind::handle}}},
    {"http_fetch_read_body", {{"rid", Kind::handle}}},
    {"http_fetch_cancel", {{"rid", Kind::handle}}},
    {"http_fetch_cancel_body", {{"rid", Kind::handle}}},
    {"opener_open_url", {{"url", Kind::text}, {"with", Kind::optionalText}}},
    {"opener_reveal_item", {{"path", Kind::text}}},
    {"clipboard_write_text", {{"text", Kind::text}, {"label", Kind::optionalText}}},
    {"window_start_dragging", {}},
    {"window_toggle_maximize", {}},
};

// An empty list passes; one bad pair fails the whole list.
bool isHeaderList(const Json& value) {
  if (!value.is_array()) return false;
  for (const auto& pair : value) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) return false;
  }
  return true;
}

// Returns what the value should have been, or nothing when it fits.
std::string_view mismatch(Kind kind, const Json* value) {
  // A missing key and an explicit null count the same for the optional kinds.
  const bool absent = value == nullptr || value->is_null();
  switch (kind) {
    case Kind::text:
      return value && value->is_string() ? "" : "a text";
    case Kind::optionalText:
      return absent || value->is_string() ? "" : "a text or null";
    case Kind::handle:
      // Parsed JSON keeps non-negative integers as unsigned, so 7 passes while -1 and 7.0 do not.
      return value && value->is_number_unsigned() ? "" : "a request handle (non-negative integer)";
    case Kind::headerPairs:
      return absent || isHeaderList(*value) ? "" : "a list of [name, value] text pairs";
    case Kind::optionalBody:
      return absent || value->is_string() ? "" : "base64 text or null";
  }
  return "";
}

}  // namespace

Result<Unit> checkArguments(const std::string& command, const Json& args) {
  if (!args.is_object())
    return makeError(ErrorKind::invalid_argument, command + ": arguments must be an object");
  for (const auto& shape : kShapes) {
    if (shape.command != command) continue;
    for (const auto& field : shape.fields) {
      const auto it = args.find(field.name);
      const Json* value = it == args.end() ? nullptr : &*it;
      const auto expected = mismatch(field.kind, value);
      if (expected.empty()) continue;
      // A required url left out is reported as missing, while url set to null is told it must be a
      // text.
      if (value == nullptr) {
        return makeError(ErrorKind::invalid_argument,
                         command + ": missing argument " + std::string(field.name));
      }
      return makeError(ErrorKind::invalid_argument, command + ": argument " + std::string(field.name) +
                                                        " must be " + std::string(expected));
    }
    return Unit{};
  }
  // A command without a table entry passes here; the dispatcher's lookup decides whether it
  // exists.
  return Unit{};
}

}  // namespace vorlane
