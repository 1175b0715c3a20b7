#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorlane::dev {

// `approve-qr`: approves a pending QR sign-in on a running service, as the mobile app would.
// Returns the process exit code; prints the outcome.
int approveQrCommand(std::uint16_t port, const std::filesystem::path& caFile, const std::string& qr,
                     const std::string& memberId);

}  // namespace vorlane::dev

namespace vorlane::dev {

// `send-chat` (a chat message as any member), `post-notice` (a notice to a member) and `pay` (pays
// as the mobile app) on a running service. args[0] is the subcommand. Returns the process exit code.
int devPostCommand(const std::vector<std::string>& args, const std::filesystem::path& defaultTlsDir);

}  // namespace vorlane::dev
