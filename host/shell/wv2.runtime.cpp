// Finding and starting the installed WebView2 runtime without the SDK's loader library.
//
// What this relies on:
// - The documented detection: the runtime's EdgeUpdate client key
//   {F3017226-FE2A-4295-8BDF-00C3A9A7E4C5} under HKLM\SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients
//   (per-machine) or HKCU\Software\Microsoft\EdgeUpdate\Clients (per-user), both views read; its
//   "pv" value is the installed version, absent, empty or "0.0.0.0" meaning not installed.
// - Not documented, but how every install is laid out: the same key's "location" value names the
//   install folder (else the default Microsoft\EdgeWebView\Application under Program Files (x86)
//   or the user's local app data), the version's files sit in <location>\<pv>, and
//   EBWebView\x64\EmbeddedBrowserWebView.dll there exports
//   CreateWebViewEnvironmentWithOptionsInternal(checkRunningInstance, runtimeType 0 = installed,
//   userDataFolder, options, handler), which is what the SDK's loader calls after the same search.
// - The options object answers a non-null target version; we give the installed one.
#include "wv2.runtime.hpp"

#include <shlobj.h>

#include <array>
#include <cwchar>
#include <vector>

namespace vorlane::shell {
namespace {

constexpr wchar_t kClientKeyTail[] =
    L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::optional<std::wstring> readText(HKEY root, const std::wstring& key, const wchar_t* name) {
  DWORD bytes = 0;
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  text.resize(std::wcslen(text.c_str()));
  return text;
}

std::filesystem::path knownFolder(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  std::filesystem::path out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) out = path;
  CoTaskMemFree(path);
  return out;
}

std::vector<unsigned long> versionParts(const std::wstring& version) {
  std::vector<unsigned long> parts;
  const wchar_t* at = version.c_str();
  while (*at != L'\0') {
    wchar_t* end = nullptr;
    parts.push_back(std::wcstoul(at, &end, 10));
    if (end == at) break;
    at = *end == L'.' ? end + 1 : end;
    if (*end != L'.') break;
  }
  return parts;
}

// A version the runtime's updater leaves behind for an uninstalled client does not count.
bool installedVersion(const std::wstring& version) {
  for (const auto part : versionParts(version)) {
    if (part != 0) return true;
  }
  return false;
}

class EnvironmentOptions final : public wv2::Object<wv2::ICoreWebView2EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(std::wstring targetVersion) : targetVersion_(std::move(targetVersion)) {}
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return none(value); }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return none(value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return wv2::taskCopy(targetVersion_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (!allow) return E_POINTER;
    *allow = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

 private:
  // Unset texts are null, as the SDK's own options object answers them.
  static HRESULT none(LPWSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    return S_OK;
  }
  std::wstring targetVersion_;
};

}  // namespace

bool newerVersion(const std::wstring& a, const std::wstring& b) {
  auto left = versionParts(a);
  auto right = versionParts(b);
  left.resize(4, 0);
  right.resize(4, 0);
  return left > right;
}

std::optional<RuntimeInstall> findInstalledRuntime() {
  struct Place {
    HKEY root;
    const wchar_t* prefix;
    KNOWNFOLDERID defaultBase;
  };
  const std::array<Place, 4> places{{
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\", FOLDERID_ProgramFilesX86},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\", FOLDERID_ProgramFilesX86},
      {HKEY_CURRENT_USER, L"Software\\WOW6432Node\\", FOLDERID_LocalAppData},
      {HKEY_CURRENT_USER, L"Software\\", FOLDERID_LocalAppData},
  }};
  std::optional<RuntimeInstall> best;
  for (const auto& place : places) {
    const std::wstring key = std::wstring(place.prefix) + kClientKeyTail;
    const auto version = readText(place.root, key, L"pv");
    if (!version || !installedVersion(*version)) continue;
    std::filesystem::path location;
    if (const auto named = readText(place.root, key, L"location"); named && !named->empty())
      location = *named;
    if (!location.is_absolute()) {
      location = knownFolder(place.defaultBase) / L"Microsoft" / L"EdgeWebView" / L"Application";
    }
    auto library = location / *version / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
    std::error_code error;
    if (!std::filesystem::is_regular_file(library, error)) continue;
    if (!best || newerVersion(*version, best->version)) best = RuntimeInstall{*version, std::move(library)};
  }
  return best;
}

Result<Unit> startEnvironment(
    const RuntimeInstall& runtime, const std::filesystem::path& userDataFolder,
    wv2::ComPtr<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> done) {
  // Never unloaded: the runtime's objects live in it until the process ends.
  HMODULE library = LoadLibraryExW(runtime.clientLibrary.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) return makeError(ErrorKind::platform, "cannot load the WebView2 runtime");
  const auto create = reinterpret_cast<wv2::CreateEnvironmentFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, wv2::kCreateEnvironmentExport)));
  if (!create) return makeError(ErrorKind::platform, "the WebView2 runtime has no environment entry");
  std::error_code error;
  std::filesystem::create_directories(userDataFolder, error);
  const auto options =
      wv2::ComPtr<wv2::ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(runtime.version));
  const HRESULT started = create(TRUE, 0, userDataFolder.c_str(), options.get(), done.get());
  if (FAILED(started)) {
    return makeError(ErrorKind::platform,
                     "the WebView2 runtime did not start (" + std::to_string(started) + ")");
  }
  return Unit{};
}

}  // namespace vorlane::shell
