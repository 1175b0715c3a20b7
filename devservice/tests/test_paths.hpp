#pragma once

namespace vorlane::dev::testing {

// The service binary of this build folder.
extern const char* const kServiceBinary;

}  // namespace vorlane::dev::testing
