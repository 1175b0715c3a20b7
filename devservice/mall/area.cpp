/*
 * Describes the mall as one Area: mallArea() bundles the schema's create and drop pair, the
 * seeding step, and the two functions here that register API handlers on the Router and pages on
 * the HTTP server.
 */
#include "mall/area.hpp"

#include "mall/mall.hpp"
#include "mall/wiring.hpp"

namespace vorlane::dev {

namespace {

void routes(Router& router) {
  registerItems(router);
  registerMemberCart(router);
  registerMemberAddress(router);
  registerMemberBuy(router);
  registerMemberOrder(router);
}

void pages(httplib::Server& http, ServiceState& state) {
  registerMallImages(http, state);
  registerMallDevEndpoints(http, state);
}

}  // namespace

Area mallArea() {
  return {
      .name = "mall",
      .tables = {{createMallSchema, dropMallSchema}},
      .seed = {{60, [](Seeding& s) { seedMall(s.db, s.now); }}},
      .routes = routes,
      .pages = pages,
  };
}

}  // namespace vorlane::dev
