#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "wv2.com.hpp"
#include "wv2.hpp"

namespace vorlane::shell {

// An Evergreen runtime installed by its updater, or a fixed-version runtime in a folder of its own.
enum class RuntimeKind { installed, fixedVersion };

// A WebView2 runtime: its version, its folder and the library that starts it.
struct RuntimeInstall {
  std::wstring version;  // empty when a fixed-version folder does not say
  std::filesystem::path folder;
  std::filesystem::path clientLibrary;
  RuntimeKind kind = RuntimeKind::installed;
  std::string foundBy;  // where the search found it, for the log
};

// Where to look besides the registry.
struct RuntimeSearch {
  // WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: when set, that fixed-version runtime and nothing else.
  std::optional<std::filesystem::path> fixedFolderVariable;
  // A fixed-version runtime shipped beside the executable, in its "WebView2Runtime" folder.
  std::filesystem::path executableFolder;

  // This process's environment and executable.
  [[nodiscard]] static RuntimeSearch ofThisProcess();
};

// The runtime to start, searched as the runtime's own loader does: the environment variable's
// folder, then the folder beside the executable, then the newest registered runtime whose files
// are on disk (per machine and per user; the updater's client key and its client state). Nothing
// when none is there. A folder named by the variable is taken as it is, even when it holds no
// runtime: starting it then fails and says so.
[[nodiscard]] std::optional<RuntimeInstall> findRuntime(
    const RuntimeSearch& search = RuntimeSearch::ofThisProcess());

// "120.0.2210.91" > "99.0.1.1"; missing parts count as 0.
[[nodiscard]] bool newerVersion(const std::wstring& a, const std::wstring& b);

// The steps from finding the runtime to the first page, for saying which one failed.
enum class StartStep { runtimeLibrary, environmentCall, environment, controller, hostScripts, navigation };

struct StartFailure {
  StartStep step;
  HRESULT code;
};

// "environment" etc.: the step's name in the log.
[[nodiscard]] std::string_view stepName(StartStep step);

// A failure that says the runtime itself is missing or broken (where reinstalling it helps).
[[nodiscard]] bool runtimeLooksBroken(StartStep step);

// "0x80004005".
[[nodiscard]] std::string hresultText(HRESULT code);

// Starts the runtime with its data in `userDataFolder`; `done` hears back on this thread's
// message loop. The library stays loaded for the life of the process.
[[nodiscard]] std::optional<StartFailure> startEnvironment(
    const RuntimeInstall& runtime, const std::filesystem::path& userDataFolder,
    wv2::ComPtr<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> done);

}  // namespace vorlane::shell
