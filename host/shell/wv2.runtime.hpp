#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "wv2.com.hpp"
#include "wv2.hpp"

namespace vorlane::shell {

// An installed Evergreen WebView2 runtime: its version and the library that starts it.
struct RuntimeInstall {
  std::wstring version;
  std::filesystem::path clientLibrary;
};

// The newest installed runtime whose files are on disk, or nothing.
[[nodiscard]] std::optional<RuntimeInstall> findInstalledRuntime();

// "120.0.2210.91" > "99.0.1.1"; missing parts count as 0.
[[nodiscard]] bool newerVersion(const std::wstring& a, const std::wstring& b);

// Starts the runtime with its data in `userDataFolder`; `done` hears back on this thread's
// message loop. The library stays loaded for the life of the process.
[[nodiscard]] Result<Unit> startEnvironment(
    const RuntimeInstall& runtime, const std::filesystem::path& userDataFolder,
    wv2::ComPtr<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> done);

}  // namespace vorlane::shell
