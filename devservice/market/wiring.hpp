#pragma once

// What the market area's description joins: its tables, seed steps, routes and pages.
#include <httplib.h>

#include "infra/area.hpp"

namespace vorlane::dev {

void createMarketTables(Db& db);
void dropMarketTables(Db& db);

void seedMarketRegions(Seeding& seeding);
void seedMarketCategories(Seeding& seeding);
void seedMarketItems(Seeding& seeding);
void seedMarketFavoritesAndNotices(Seeding& seeding);

void registerArea(Router& router);
void registerUsedHome(Router& router);
void registerMemberFavorites(Router& router);
void registerMemberPersonalStore(Router& router);

// Pictures drawn by the service: item images and avatars.
void registerImages(httplib::Server& http, ServiceState& state);
// The public share page of a market item.
void registerSharePage(httplib::Server& http, ServiceState& state);

}  // namespace vorlane::dev
