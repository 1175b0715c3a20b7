/*
 * Takes named texts from a page call's arguments and refuses those unfit as labels. labelFault
 * decodes a text one scalar value at a time through takeScalar and uses the range tables to tell
 * whether anything in it would be visible. readPageTexts checks all fields before it stores the
 * first, so a refused call leaves the caller's strings as they were.
 */
#include "page_texts.hpp"

#include <algorithm>
#include <array>

namespace vorlane {
namespace {

// Both ends belong to the range.
struct Range {
  char32_t first;
  char32_t last;
};

// Unicode White_Space (PropList.txt).
constexpr std::array<Range, 10> kWhiteSpace{{
    {0x0009, 0x000D},
    {0x0020, 0x0020},
    {0x0085, 0x0085},
    {0x00A0, 0x00A0},
    {0x1680, 0x1680},
    {0x2000, 0x200A},
    {0x2028, 0x2029},
    {0x202F, 0x202F},
    {0x205F, 0x205F},
    {0x3000, 0x3000},
}};

// Unicode Default_Ignorable_Code_Point (DerivedCoreProperties.txt): drawn as nothing.
constexpr std::array<Range, 17> kIgnorable{{
    {0x00AD, 0x00AD},
    {0x034F, 0x034F},
    {0x061C, 0x061C},
    {0x115F, 0x1160},
    {0x17B4, 0x17B5},
    {0x180B, 0x180F},
    {0x200B, 0x200F},
    {0x202A, 0x202E},
    {0x2060, 0x206F},
    {0x3164, 0x3164},
    {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0},
    {0xFFF0, 0xFFF8},
    {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF},
}};

template <std::size_t N>
bool within(const std::array<Range, N>& ranges, char32_t c) {
  return std::any_of(ranges.begin(), ranges.end(), [c](Range r) { return c >= r.first && c <= r.last; });
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// One scalar value at the front of `text`, consumed; nothing for a malformed, overlong or surrogate sequence.
std::optional<char32_t> takeScalar(std::string_view& text) {
  // Needs a non-empty `text`, which the loop in labelFault ensures.
  const auto lead = static_cast<unsigned char>(text.front());
  std::size_t length = 0;
  char32_t value = 0;
  // The smallest value that needs this many bytes; anything below it is overlong. C0 80 decodes to
  // 0, which is under 0x80 and refused.
  char32_t least = 0;
  if (lead < 0x80) {
    length = 1;
    value = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
    least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each further byte adds six bits: E4 B8 AD starts as 4, becomes 0x138, then 0x4E2D.
    value = (value << 6) | (next & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  text.remove_prefix(length);
  return value;
}

}  // namespace

std::optional<std::string_view> labelFault(std::string_view text) {
  std::size_t characters = 0;
  bool shows = false;
  while (!text.empty()) {
    const auto c = takeScalar(text);
    if (!c) return "not valid text";
    // Comes before the white space test, so a tab or line feed is refused even between visible
    // characters.
    if (isControl(*c)) return "a control character";
    // Counts scalar values, not bytes, and includes spaces and invisible ones: 64 Chinese
    // characters of three bytes each take 192 bytes and still fit.
    ++characters;
    if (!within(kWhiteSpace, *c) && !within(kIgnorable, *c)) shows = true;
  }
  if (!shows) return "shows nothing";
  if (characters > kMaxLabelChars) return "longer than 64 characters";
  return std::nullopt;
}

Result<Unit> readPageTexts(const Json& args, std::initializer_list<PageTextField> fields) {
  for (const auto& [name, out] : fields) {
    const auto it = args.is_object() ? args.find(name) : args.end();
    // Arguments that are no object, a missing name and a value of another type all get the same
    // answer, and `it` is read only once the first two are ruled out.
    if (!args.is_object() || it == args.end() || !it->is_string()) {
      return makeError(ErrorKind::invalid_argument,
                       std::string("invalid argument `") + name + "`: expected a text");
    }
    if (const auto fault = labelFault(it->get_ref<const std::string&>())) {
      return makeError(ErrorKind::invalid_argument,
                       std::string("invalid argument `") + name + "`: " + std::string(*fault));
    }
  }
  // The first loop has found each name with a string value, so neither at() nor get() can throw
  // for a missing or mistyped field.
  for (const auto& [name, out] : fields) *out = args.at(name).get<std::string>();
  return Unit{};
}

}  // namespace vorlane
