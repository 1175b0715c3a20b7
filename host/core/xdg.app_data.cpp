#include <cstdlib>

#include "app_data.hpp"

namespace vorlane {

// The XDG base directory convention of the desktop, read as the platform's own setting.
std::filesystem::path appDataDir(std::string_view identifier) {
  std::filesystem::path base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return base / identifier;
}

}  // namespace vorlane
