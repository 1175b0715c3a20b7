/*
 * Turns bytes into padded base64 and back. Both encoders size the output up front, let
 * encodeGroups write four characters for each whole group of three bytes, and pass a remaining one
 * or two bytes to encodeRest. The decoder maps characters back through a reverse table built at
 * compile time from the same alphabet, so the two directions cannot drift apart.
 */
#include "base64.hpp"

#include <array>
#include <cstdint>

namespace vorlane::services {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> makeReverse() {
  std::array<std::int8_t, 256> table{};
  // -1 marks a character outside the alphabet, '=' included; zero cannot serve because it is the
  // value of 'A'.
  for (auto& entry : table) entry = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto kReverse = makeReverse();

}  // namespace

namespace {

// Writes the encoding of `size` bytes (whole groups of three) to `out`; returns the end.
char* encodeGroups(const unsigned char* in, std::size_t size, char* out) {
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    // "Man" is 0x4d616e, which splits into 19, 22, 5 and 46 and gives "TWFu".
    const std::uint32_t n = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    out[0] = kAlphabet[(n >> 18) & 63];
    out[1] = kAlphabet[(n >> 12) & 63];
    out[2] = kAlphabet[(n >> 6) & 63];
    out[3] = kAlphabet[n & 63];
    out += 4;
  }
  return out;
}

// The last one or two bytes with their padding.
void encodeRest(const unsigned char* in, std::size_t rest, char* out) {
  // Missing bytes count as zero bits: "M" gives "TQ==" and "Ma" gives "TWE=".
  std::uint32_t n = in[0] << 16;
  if (rest == 2) n |= in[1] << 8;
  out[0] = kAlphabet[(n >> 18) & 63];
  out[1] = kAlphabet[(n >> 12) & 63];
  out[2] = rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
  out[3] = '=';
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
  std::string out((bytes.size() + 2) / 3 * 4, '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t whole = bytes.size() - bytes.size() % 3;
  char* end = encodeGroups(in, whole, out.data());
  if (whole < bytes.size()) encodeRest(in + whole, bytes.size() - whole, end);
  return out;
}

std::string base64Encode(std::string_view bytes, char last) {
  // One byte of room more: the bridge puts its text mark in front without copying the piece.
  std::string out;
  out.reserve((bytes.size() + 3) / 3 * 4 + 1);
  // Rounds size + 1 up to whole groups: two bytes plus `last` need 4 characters, three bytes plus
  // `last` need 8.
  out.resize((bytes.size() + 3) / 3 * 4);
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t whole = bytes.size() - bytes.size() % 3;
  char* end = encodeGroups(in, whole, out.data());
  // The tail and `last` make the final one to three bytes.
  unsigned char tail[3] = {};
  const std::size_t rest = bytes.size() - whole;
  for (std::size_t i = 0; i < rest; ++i) tail[i] = in[whole + i];
  tail[rest] = static_cast<unsigned char>(last);
  // With two left over, `last` completes a group and no padding is needed; otherwise tail holds
  // one or two bytes.
  if (rest == 2) {
    encodeGroups(tail, 3, end);
  } else {
    encodeRest(tail, rest + 1, end);
  }
  return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  std::size_t o = 0;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::uint32_t n = 0;
    int pad = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding counts only as the third or fourth character of the final group; elsewhere '='
      // falls through to the table and is refused.
      if (c == '=' && last && k >= 2) {
        ++pad;
        n <<= 6;
        continue;
      }
      const auto value = kReverse[static_cast<unsigned char>(c)];
      if (value < 0 || pad > 0) return std::nullopt;
      n = (n << 6) | static_cast<std::uint32_t>(value);
    }
    out[o++] = static_cast<char>((n >> 16) & 0xff);
    // One '=' leaves two bytes and two leave one, so out, sized for three per group, is cut to o
    // at the end.
    if (pad < 2) out[o++] = static_cast<char>((n >> 8) & 0xff);
    if (pad < 1) out[o++] = static_cast<char>(n & 0xff);
  }
  out.resize(o);
  return out;
}

}  // namespace vorlane::services
