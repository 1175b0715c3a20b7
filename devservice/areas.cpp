// The one list of the service's areas, and the service made of them.
#include "auth/area.hpp"
#include "auth/members.hpp"
#include "community/area.hpp"
#include "infra/server.hpp"
#include "mall/area.hpp"
#include "market/area.hpp"
#include "member/area.hpp"
#include "messages/area.hpp"

namespace vorlane::dev {

namespace {

ServiceParts serviceParts() {
  return {
      .areas = {authArea(), marketArea(), mallArea(), communityArea(), messagesArea(), memberArea()},
      .sessionMember = sessionMember,
      .unseeded = [](Db& db) { return !anyMember(db); },
  };
}

}  // namespace

std::unique_ptr<Service> Service::create(ServiceOptions options, std::string& error) {
  return create(std::move(options), serviceParts(), error);
}

}  // namespace vorlane::dev
