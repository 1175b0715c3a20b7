#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vorlane::dev {

// `approve-qr`: approves a pending QR sign-in on a running service, as the mobile app would.
// Returns the process exit code; prints the outcome.
int approveQrCommand(std::uint16_t port, const std::filesystem::path& caFile, const std::string& qr,
                     const std::string& memberId);

}  // namespace vorlane::dev
