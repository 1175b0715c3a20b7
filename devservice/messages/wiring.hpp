#pragma once

// What the messages area's description joins: its tables, routes and dev endpoints.
#include <httplib.h>

#include "infra/state.hpp"

namespace vorlane::dev {

void createNoticeTables(Db& db);
void dropNoticeTables(Db& db);
void registerMemberChat(Router& router);
void registerMemberMessageCenter(Router& router);
// Post a notice, and read and send chat as any member (the simulator's chat screen).
void registerDevMessageEndpoints(httplib::Server& http, ServiceState& state);

}  // namespace vorlane::dev
