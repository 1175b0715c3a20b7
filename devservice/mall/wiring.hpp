#pragma once

// What the mall area's description joins: its routes and pages (tables and seed are in mall.hpp).
#include <httplib.h>

#include "infra/state.hpp"

namespace vorlane::dev {

void registerItems(Router& router);
void registerMemberCart(Router& router);
void registerMemberAddress(Router& router);
void registerMemberBuy(Router& router);
void registerMemberOrder(Router& router);

void registerMallImages(httplib::Server& http, ServiceState& state);
// The simulator's scan-to-pay screen, paying as the mobile app, moving paid orders on.
void registerMallDevEndpoints(httplib::Server& http, ServiceState& state);

}  // namespace vorlane::dev
