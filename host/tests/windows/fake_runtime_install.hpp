#pragma once
// Where the tests put the test runtime, and the guard that keeps them off the machine's own
// WebView2 registration.
#include <windows.h>

#include <filesystem>
#include <string>

namespace vorlane::testing {

// The version the test runtime is registered under (and carries in its version resource).
inline constexpr wchar_t kFakeRuntimeVersion[] = L"131.0.2903.112";

// The test runtime's library copied into `folder` as a runtime lays it out
// (<folder>\EBWebView\x64\EmbeddedBrowserWebView.dll); returns the library's path.
std::filesystem::path copyFakeRuntime(const std::filesystem::path& folder);

// A fresh folder under the temporary folder, emptied first.
std::filesystem::path scratchFolder(const std::wstring& name);

// While one lives, this process's HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE are private, empty
// keys (RegOverridePredefKey): whatever a test registers there is gone with it, and the
// machine's own registration is never read or written. Only one at a time.
class PrivateRegistry {
 public:
  PrivateRegistry();
  ~PrivateRegistry();
  PrivateRegistry(const PrivateRegistry&) = delete;
  PrivateRegistry& operator=(const PrivateRegistry&) = delete;

  [[nodiscard]] bool active() const { return active_; }

  // Registers the test runtime for this user the way the updater does (client key with "pv" and
  // "location", the library in <location>\<pv>\EBWebView\x64); returns the library's path.
  std::filesystem::path installFakeRuntime();

 private:
  HKEY user_ = nullptr;
  HKEY machine_ = nullptr;
  std::wstring path_;  // under the real HKEY_CURRENT_USER
  bool active_ = false;
};

// Sets a text value, making the key.
void setRegistryText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value);

}  // namespace vorlane::testing
