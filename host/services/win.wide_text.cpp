/*
 * Converts between UTF-8 and UTF-16 with the Windows calls and turns system error codes into
 * messages. Both directions measure first, then convert into a string of exactly that length, and
 * `systemMessage` relies on `narrow` for its result.
 */
#include "win.wide_text.hpp"

#include <windows.h>

#include <climits>

namespace vorlane::services::win {

std::optional<std::wstring> widen(std::string_view text) {
  // The Windows call reports an error for a length of 0, so empty text is answered here.
  if (text.empty()) return std::wstring();
  if (text.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), length) != length) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> narrow(std::wstring_view text) {
  if (text.empty()) return std::string();
  // One UTF-16 unit gives at most 3 bytes of UTF-8, so the result's length still fits an int.
  if (text.size() > INT_MAX / 4) return std::nullopt;
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, out.data(), length, nullptr,
                          nullptr) != length) {
    return std::nullopt;
  }
  return out;
}

std::string systemMessage(unsigned long code) {
  wchar_t* raw = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  std::wstring_view text(raw != nullptr ? raw : L"", length);
  // "Element not found.\r\n" loses its ending and becomes "Element not found (1168)".
  while (!text.empty() &&
         (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.')) {
    text.remove_suffix(1);
  }
  // `text` looks into `raw`, so it is converted before that buffer is freed.
  auto message = narrow(text);
  if (raw != nullptr) LocalFree(raw);
  const std::string number = "(" + std::to_string(code) + ")";
  if (!message || message->empty()) return "system error " + number;
  return *message + " " + number;
}

}  // namespace vorlane::services::win
