/*
 * Bundles the community feed's tables, seed step, two route groups and picture endpoint into one
 * Area value, so that the service can set up the feed without naming its functions.
 */
#include "community/area.hpp"

#include "community/community.hpp"
#include "community/wiring.hpp"

namespace vorlane::dev {

namespace {

void routes(Router& router) {
  registerNeighborhoodHub(router);
  registerMemberNeighborhoodHub(router);
}

}  // namespace

Area communityArea() {
  return {
      .name = "community",
      .tables = {{createCommunitySchema, dropCommunitySchema}},
      .seed = {{70, [](Seeding& s) { seedCommunity(s.db, s.now); }}},
      .routes = routes,
      .pages = [](httplib::Server& http, ServiceState&) { registerCommunityImages(http); },
  };
}

}  // namespace vorlane::dev
