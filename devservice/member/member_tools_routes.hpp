#pragma once

#include <httplib.h>

#include "infra/state.hpp"

namespace vorlane::dev {

// member_fund, member_points, member_friend, member_voucher and the favourites lists.
void registerMemberTools(Router& router);
void registerMemberFund(Router& router);
void registerMemberPoints(Router& router);
void registerMemberFriend(Router& router);
void registerMemberVoucher(Router& router);
void registerFavoriteLists(Router& router);

// GET /dev/recharge-cards: the unused cards, loopback only.
void registerMemberToolsDevEndpoints(httplib::Server& http, ServiceState& state);
// Prints the unused recharge cards to the log; caller holds dbMutex.
void logRechargeCards(const ServiceState& state);

}  // namespace vorlane::dev
