// The cookie jar's file on Windows: %LOCALAPPDATA%\com.vorlane.desktop\.cookies.
#include <windows.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "cookie_store.hpp"

namespace vorlane::services {

// An empty string means a new or empty jar, while nullopt means the file is there but could not be
// read; callers must keep the two apart.
std::optional<std::string> readJarFile(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (!std::filesystem::exists(file, error)) {
    std::ofstream created(file, std::ios::binary);
    return std::string();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// Writes a temporary file beside the jar and then moves it over, so a failed write leaves the old
// jar whole.
bool replaceJarFile(const std::filesystem::path& file, std::string_view text) {
  static std::atomic<unsigned> counter{0};
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  auto temp = file;
  // Process number and counter keep concurrent writers apart: process 1234 starts with
  // ".cookies.tmp-1234-0".
  temp += L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) {
      // Windows does not remove a file this stream still holds open.
      out.close();
      std::filesystem::remove(temp, error);
      return false;
    }
  }
  if (!MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    std::filesystem::remove(temp, error);
    return false;
  }
  return true;
}

}  // namespace vorlane::services
