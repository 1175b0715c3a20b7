#pragma once

// What the auth area's description joins: its tables, seed step, routes and dev endpoints.
#include <httplib.h>

#include "infra/area.hpp"

namespace vorlane::dev {

void createAuthTables(Db& db);
void dropAuthTables(Db& db);
void seedMembers(Seeding& seeding);
void registerDesktopAuth(Router& router);
// SMS outbox, QR approval as the mobile app, demo members and the simulator's sign-in page.
void registerDevEndpoints(httplib::Server& http, ServiceState& state);

}  // namespace vorlane::dev
