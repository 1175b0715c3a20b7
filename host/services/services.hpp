#pragma once

#include <filesystem>
#include <string>

#include "../core/command.hpp"

namespace vorlane::services {

struct ServicesOptions {
  std::string serviceOrigin;         // forwarding scope
  std::string extraCaPem;            // dev authority, the service's only one; empty = system
  std::filesystem::path appDataDir;  // <local app data>/com.vorlane.desktop
};

// Registers, in this order: link opening, HTTP forwarding (opens the cookie
// jar), clipboard. Command names are listed in host/README.md.
void registerServices(CommandTable& table, const ServicesOptions& options);

// Registers save_auth_session, load_auth_session, clear_auth_session.
void registerSessionCommands(CommandTable& table);

}  // namespace vorlane::services
