/*
 * Converts text between UTF-8 and UTF-16, asking Windows first for the length and then filling a
 * string of exactly that size, and escapes ampersands for control texts.
 */
#include "win.text.hpp"

namespace vorlane::shell {

std::wstring toWide(std::string_view text) {
  // Windows treats a source length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
  return out;
}

std::string toUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

std::wstring literalLabel(std::string_view text) {
  std::wstring out;
  for (const wchar_t c : toWide(text)) {
    out += c;
    // "Save & exit" becomes "Save && exit", which a control draws with one ampersand.
    if (c == L'&') out += L'&';
  }
  return out;
}

}  // namespace vorlane::shell
