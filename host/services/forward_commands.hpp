#pragma once

#include <memory>

#include "../core/command.hpp"
#include "forwarder.hpp"

namespace vorlane::services {

// http_fetch, http_fetch_send, http_fetch_read_body, http_fetch_cancel and
// http_fetch_cancel_body over `forwarder`, with the page's JSON shapes; the forwarder also
// answers the table's body paths.
void registerForwardCommands(CommandTable& table, std::shared_ptr<Forwarder> forwarder);

}  // namespace vorlane::services
