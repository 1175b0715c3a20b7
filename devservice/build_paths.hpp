#pragma once

namespace vorlane::dev {

// The build folder's certificate folder, the default of --tls.
extern const char* const kBuildTlsDir;

}  // namespace vorlane::dev
