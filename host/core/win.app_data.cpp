// shlobj.h brings the known folders with it.
#include <shlobj.h>

#include <memory>

#include "app_data.hpp"

namespace vorlane {
namespace {

struct TaskMemFree {
  void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

}  // namespace

// The known folder for local application data (%LOCALAPPDATA%), made when missing.
std::filesystem::path appDataDir(std::string_view identifier) {
  wchar_t* raw = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &raw);
  const std::unique_ptr<wchar_t, TaskMemFree> folder(raw);
  std::filesystem::path base = SUCCEEDED(found) && folder ? std::filesystem::path(folder.get())
                                                          : std::filesystem::temp_directory_path();
  return base / std::filesystem::path(std::u8string(identifier.begin(), identifier.end()));
}

}  // namespace vorlane
