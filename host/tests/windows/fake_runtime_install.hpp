#pragma once

#include <filesystem>
#include <string>

namespace vorlane::testing {

// The version the test runtime is registered under.
inline constexpr wchar_t kFakeRuntimeVersion[] = L"131.0.2903.112";

// Registers the test runtime for this user the way an installed runtime is registered (client
// key with "pv" and "location", the library in <location>\<pv>\EBWebView\x64); returns the
// library's path.
std::filesystem::path installFakeRuntime();

// Takes that registration away again: no runtime installed.
void removeFakeRuntime();

}  // namespace vorlane::testing
