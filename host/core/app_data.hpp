#pragma once

#include <filesystem>
#include <string_view>

namespace vorlane {

// The per-user local application-data folder for `identifier`, not created here.
[[nodiscard]] std::filesystem::path appDataDir(std::string_view identifier);

}  // namespace vorlane
