// Finding and starting a WebView2 runtime without the SDK's loader library.
//
// What this relies on:
// - The documented detection: the runtime's EdgeUpdate client key
//   {F3017226-FE2A-4295-8BDF-00C3A9A7E4C5} under HKLM\SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients
//   (per-machine) or HKCU\Software\Microsoft\EdgeUpdate\Clients (per-user), both views read; its
//   "pv" value is the installed version, absent, empty or "0.0.0.0" meaning not installed.
// - The documented fixed-version runtime: a folder named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER (it
//   overrides what the app asks for) or chosen by the app, holding the runtime's files.
// - Not documented, but how every install is laid out and what the loader reads: the client key's
//   "location" value names the install folder (else the default Microsoft\EdgeWebView\Application
//   under Program Files (x86) or the user's local app data) and the version's files sit in
//   <location>\<pv>; the "EBWebView" value of the same GUID under ClientState names that version
//   folder directly. EBWebView\x64\EmbeddedBrowserWebView.dll there (or in the fixed-version folder)
//   exports CreateWebViewEnvironmentWithOptionsInternal(checkRunningInstance, runtimeType 0 =
//   installed / 1 = fixed version, userDataFolder, options, handler), which is what the loader calls.
// - The options object answers a non-null target version; we give the runtime's own.
#include "wv2.runtime.hpp"

#include <shlobj.h>

#include <array>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace vorlane::shell {
namespace {

constexpr wchar_t kClientKeyTail[] =
    L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kClientStateKeyTail[] =
    L"Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr int kRuntimeInstalled = 0;
constexpr int kRuntimeFixedVersion = 1;
// What to ask of a fixed-version runtime that does not say its version: the first stable one.
constexpr wchar_t kEarliestRuntime[] = L"86.0.616.0";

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

std::filesystem::path clientLibraryIn(const std::filesystem::path& folder) {
  return folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
}

bool hasLibrary(const std::optional<RuntimeInstall>& runtime) {
  std::error_code error;
  return runtime && std::filesystem::is_regular_file(runtime->clientLibrary, error);
}

RuntimeInstall installedRuntime(const std::filesystem::path& folder, const std::wstring& version,
                                std::string foundBy) {
  return {version, folder, clientLibraryIn(folder), RuntimeKind::installed, std::move(foundBy)};
}

// "a.b.c.d" from a file's version resource, or empty.
std::wstring fileVersion(const std::filesystem::path& file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<BYTE> data(size);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data()) ||
      !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || info == nullptr ||
      length < sizeof *info) {
    return {};
  }
  return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." +
         std::to_wstring(LOWORD(info->dwFileVersionMS)) + L"." +
         std::to_wstring(HIWORD(info->dwFileVersionLS)) + L"." +
         std::to_wstring(LOWORD(info->dwFileVersionLS));
}

RuntimeInstall fixedRuntime(const std::filesystem::path& folder, std::string foundBy) {
  auto library = clientLibraryIn(folder);
  auto version = fileVersion(library);
  return {std::move(version), folder, std::move(library), RuntimeKind::fixedVersion, std::move(foundBy)};
}

}  // namespace

bool newerVersion(const std::wstring& a, const std::wstring& b) {
  auto left = versionParts(a);
  auto right = versionParts(b);
  left.resize(4, 0);
  right.resize(4, 0);
  return left > right;
}

RuntimeSearch RuntimeSearch::ofThisProcess() {
  RuntimeSearch search;
  if (const DWORD length = GetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr, 0);
      length > 1) {
    std::wstring folder(length, L'\0');
    folder.resize(GetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.data(), length));
    search.fixedFolderVariable = std::filesystem::path(folder);
  }
  std::wstring executable(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, executable.data(), static_cast<DWORD>(executable.size()));
    if (length < executable.size()) {
      executable.resize(length);
      break;
    }
    executable.resize(executable.size() * 2);
  }
  search.executableFolder = std::filesystem::path(executable).parent_path();
  return search;
}

std::optional<RuntimeInstall> findRuntime(const RuntimeSearch& search) {
  if (search.fixedFolderVariable) {
    return fixedRuntime(*search.fixedFolderVariable, "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
  }
  if (auto beside = fixedRuntime(search.executableFolder / L"WebView2Runtime", "beside the executable");
      hasLibrary(beside)) {
    return beside;
  }

  struct Place {
    HKEY root;
    const wchar_t* prefix;
    KNOWNFOLDERID defaultBase;
    const char* name;
  };
  const std::array<Place, 4> places{{
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\", FOLDERID_ProgramFilesX86,
       "HKLM\\SOFTWARE\\WOW6432Node"},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\", FOLDERID_ProgramFilesX86, "HKLM\\SOFTWARE"},
      {HKEY_CURRENT_USER, L"Software\\WOW6432Node\\", FOLDERID_LocalAppData, "HKCU\\Software\\WOW6432Node"},
      {HKEY_CURRENT_USER, L"Software\\", FOLDERID_LocalAppData, "HKCU\\Software"},
  }};
  std::optional<RuntimeInstall> best;
  const auto consider = [&best](RuntimeInstall candidate) {
    if (!hasLibrary(candidate)) return;
    if (!best || newerVersion(candidate.version, best->version)) best = std::move(candidate);
  };
  for (const auto& place : places) {
    // The client state names the version's folder itself.
    const std::wstring stateKey = std::wstring(place.prefix) + kClientStateKeyTail;
    if (const auto named = readText(place.root, stateKey, L"EBWebView"); named && !named->empty()) {
      std::filesystem::path folder(*named);
      if (!folder.has_filename()) folder = folder.parent_path();
      const std::wstring version = folder.filename().wstring();
      if (folder.is_absolute() && installedVersion(version)) {
        consider(installedRuntime(folder, version, std::string(place.name) + " client state"));
      }
    }
    const std::wstring clientKey = std::wstring(place.prefix) + kClientKeyTail;
    const auto version = readText(place.root, clientKey, L"pv");
    if (!version || !installedVersion(*version)) continue;
    std::filesystem::path location;
    if (const auto named = readText(place.root, clientKey, L"location"); named && !named->empty())
      location = *named;
    if (!location.is_absolute()) {
      location = knownFolder(place.defaultBase) / L"Microsoft" / L"EdgeWebView" / L"Application";
    }
    consider(installedRuntime(location / *version, *version, std::string(place.name) + " client"));
  }
  return best;
}

std::string_view stepName(StartStep step) {
  switch (step) {
    case StartStep::runtimeLibrary:
      return "runtime library";
    case StartStep::environmentCall:
      return "environment creation";
    case StartStep::environment:
      return "environment";
    case StartStep::controller:
      return "controller";
    case StartStep::hostScripts:
      return "host scripts";
    case StartStep::navigation:
      break;
  }
  return "first navigation";
}

bool runtimeLooksBroken(StartStep step) {
  return step == StartStep::runtimeLibrary || step == StartStep::environmentCall ||
         step == StartStep::environment || step == StartStep::controller;
}

std::string hresultText(HRESULT code) {
  char text[16] = {};
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

std::optional<StartFailure> startEnvironment(
    const RuntimeInstall& runtime, const std::filesystem::path& userDataFolder,
    wv2::ComPtr<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> done) {
  // Never unloaded: the runtime's objects live in it until the process ends.
  HMODULE library = LoadLibraryExW(runtime.clientLibrary.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) return StartFailure{StartStep::runtimeLibrary, HRESULT_FROM_WIN32(GetLastError())};
  const auto create = reinterpret_cast<wv2::CreateEnvironmentFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, wv2::kCreateEnvironmentExport)));
  if (!create) return StartFailure{StartStep::runtimeLibrary, HRESULT_FROM_WIN32(GetLastError())};
  std::error_code error;
  std::filesystem::create_directories(userDataFolder, error);
  const auto options = wv2::ComPtr<wv2::ICoreWebView2EnvironmentOptions>::adopt(
      new EnvironmentOptions(runtime.version.empty() ? std::wstring(kEarliestRuntime) : runtime.version));
  const int type = runtime.kind == RuntimeKind::fixedVersion ? kRuntimeFixedVersion : kRuntimeInstalled;
  const HRESULT started = create(TRUE, type, userDataFolder.c_str(), options.get(), done.get());
  if (FAILED(started)) return StartFailure{StartStep::environmentCall, started};
  return std::nullopt;
}

}  // namespace vorlane::shell
