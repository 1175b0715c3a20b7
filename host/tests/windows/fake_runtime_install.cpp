#include "fake_runtime_install.hpp"

#include <windows.h>

namespace vorlane::testing {
namespace {

constexpr wchar_t kClientKey[] =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

void setText(const wchar_t* name, const std::wstring& value) {
  RegSetKeyValueW(HKEY_CURRENT_USER, kClientKey, name, REG_SZ, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

std::filesystem::path installFakeRuntime() {
  const auto location = std::filesystem::temp_directory_path() / L"vorlane-fake-webview2";
  const auto folder = location / kFakeRuntimeVersion / L"EBWebView" / L"x64";
  std::filesystem::create_directories(folder);
  const auto library = folder / L"EmbeddedBrowserWebView.dll";
  std::error_code busy;  // already loaded by a run before: the same file
  std::filesystem::copy_file(VORLANE_FAKE_RUNTIME, library, std::filesystem::copy_options::overwrite_existing,
                             busy);
  setText(L"pv", kFakeRuntimeVersion);
  setText(L"location", location.wstring());
  return library;
}

void removeFakeRuntime() { RegDeleteTreeW(HKEY_CURRENT_USER, kClientKey); }

}  // namespace vorlane::testing
