#pragma once

#include <httplib.h>

#include "infra/state.hpp"

// What the member area's description joins: its routes, pages and start-up line.
namespace vorlane::dev {

void registerMemberIndex(Router& router);
void registerMyItems(Router& router);
void registerMyTopics(Router& router);
void registerMyLifePosts(Router& router);
void registerMemberFeedback(Router& router);
void registerMemberInform(Router& router);
void registerMemberUgcBlock(Router& router);
// The terms of service and the privacy policy under /v1/document/.
void registerLegalDocuments(httplib::Server& http);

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
