#include "fake_runtime_install.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace vorlane::testing {
namespace {

constexpr wchar_t kClientKey[] =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// What a real per-user runtime registration would hold; planted when there is none, so that
// every run shows it outliving the tests.
constexpr wchar_t kRealVersion[] = L"120.0.2210.91";
constexpr wchar_t kRealLocation[] = L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application";

std::optional<std::wstring> readText(HKEY root, const std::wstring& key, const wchar_t* name) {
  wchar_t text[1024] = {};
  DWORD bytes = sizeof text;
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(text);
}

bool underWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The tests of this program register WebView2 runtimes: they run under wine only, and a real
// per-user registration is the same after all of them as before.
class RealRegistrationKept final : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(underWine()) << "these tests register WebView2 runtimes; run them under wine, not on a real "
                                "Windows, whose own registration they must not touch";
    version_ = readText(HKEY_CURRENT_USER, kClientKey, L"pv");
    location_ = readText(HKEY_CURRENT_USER, kClientKey, L"location");
    if (!version_) {
      setRegistryText(HKEY_CURRENT_USER, kClientKey, L"pv", kRealVersion);
      setRegistryText(HKEY_CURRENT_USER, kClientKey, L"location", kRealLocation);
      planted_ = true;
      version_ = kRealVersion;
      location_ = kRealLocation;
    }
  }
  void TearDown() override {
    EXPECT_EQ(readText(HKEY_CURRENT_USER, kClientKey, L"pv"), version_) << "the real registration changed";
    EXPECT_EQ(readText(HKEY_CURRENT_USER, kClientKey, L"location"), location_)
        << "the real registration changed";
    if (planted_) RegDeleteTreeW(HKEY_CURRENT_USER, kClientKey);
  }

 private:
  std::optional<std::wstring> version_;
  std::optional<std::wstring> location_;
  bool planted_ = false;
};

[[maybe_unused]] const auto* const kRealRegistrationKept =
    ::testing::AddGlobalTestEnvironment(new RealRegistrationKept);

}  // namespace

void setRegistryText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  RegSetKeyValueW(root, key.c_str(), name, REG_SZ, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

std::filesystem::path scratchFolder(const std::wstring& name) {
  const auto folder = std::filesystem::temp_directory_path() / name;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);  // a library still loaded by this process stays
  std::filesystem::create_directories(folder);
  return folder;
}

std::filesystem::path copyFakeRuntime(const std::filesystem::path& folder) {
  const auto libraryFolder = folder / L"EBWebView" / L"x64";
  std::filesystem::create_directories(libraryFolder);
  const auto library = libraryFolder / L"EmbeddedBrowserWebView.dll";
  std::error_code busy;  // already loaded by a run before: the same file
  std::filesystem::copy_file(VORLANE_FAKE_RUNTIME, library, std::filesystem::copy_options::overwrite_existing,
                             busy);
  return library;
}

PrivateRegistry::PrivateRegistry()
    : path_(L"Software\\Vorlane\\TestRegistry\\" + std::to_wstring(GetCurrentProcessId())) {
  RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  if (RegCreateKeyExW(HKEY_CURRENT_USER, (path_ + L"\\user").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &user_, nullptr) != ERROR_SUCCESS ||
      RegCreateKeyExW(HKEY_CURRENT_USER, (path_ + L"\\machine").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &machine_, nullptr) != ERROR_SUCCESS) {
    return;
  }
  active_ = RegOverridePredefKey(HKEY_CURRENT_USER, user_) == ERROR_SUCCESS &&
            RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine_) == ERROR_SUCCESS;
}

PrivateRegistry::~PrivateRegistry() {
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  if (user_ != nullptr) RegCloseKey(user_);
  if (machine_ != nullptr) RegCloseKey(machine_);
  RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
}

std::filesystem::path PrivateRegistry::installFakeRuntime() {
  const auto location = scratchFolder(L"vorlane-fake-webview2");
  const auto library = copyFakeRuntime(location / kFakeRuntimeVersion);
  setRegistryText(HKEY_CURRENT_USER, kClientKey, L"pv", kFakeRuntimeVersion);
  setRegistryText(HKEY_CURRENT_USER, kClientKey, L"location", location.wstring());
  return library;
}

}  // namespace vorlane::testing
