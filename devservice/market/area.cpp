/*
 * Joins the market's tables, seeders, routes and pages into one Area value for the service to run.
 * The numbers beside the seeders set their order: items, at 40, follow the regions, members and
 * categories that kItemSelect joins them to.
 */
#include "market/area.hpp"

#include "market/uploads.hpp"
#include "market/wiring.hpp"

namespace vorlane::dev {

namespace {

void routes(Router& router) {
  registerArea(router);
  registerUsedHome(router);
  registerMemberFavorites(router);
  registerMemberPersonalStore(router);
}

void pages(httplib::Server& http, ServiceState& state) {
  registerImages(http, state);
  registerSharePage(http, state);
  registerUploadFiles(http, state);
}

}  // namespace

Area marketArea() {
  return {
      .name = "market",
      .tables = {{createMarketTables, dropMarketTables}},
      // Members (auth, 20) come between the regions and the items.
      .seed = {{10, seedMarketRegions},
               {30, seedMarketCategories},
               {40, seedMarketItems},
               {50, seedMarketFavoritesAndNotices}},
      .routes = routes,
      .pages = pages,
  };
}

}  // namespace vorlane::dev
