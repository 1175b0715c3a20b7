#include "member/area.hpp"

#include "member/member_tools.hpp"
#include "member/profile_tables.hpp"
#include "member/seed_profile.hpp"
#include "member/seed_settings.hpp"
#include "member/settings_tables.hpp"
#include "member/wiring.hpp"

namespace vorlane::dev {

namespace {

void routes(Router& router) {
  registerMemberIndex(router);
  registerMyItems(router);
  registerMyTopics(router);
  registerMyLifePosts(router);
  registerMemberFeedback(router);
  registerMemberInform(router);
  registerMemberUgcBlock(router);
  registerMemberTools(router);
}

void pages(httplib::Server& http, ServiceState& state) {
  registerLegalDocuments(http);
  registerMemberToolsDevEndpoints(http, state);
}

}  // namespace

Area memberArea() {
  return {
      .name = "member",
      .tables = {{createProfileSchema, dropProfileSchema},
                 {createSettingsSchema, dropSettingsSchema},
                 {createMemberToolsSchema, dropMemberToolsSchema}},
      // Profile after the feed (the demo members' own local-life posts join it); settings after
      // the market's items; tools last, after the wallets, the mall and the community.
      .seed = {{80, [](Seeding& s) { seedProfile(s.db, s.now); }},
               {100, [](Seeding& s) { seedSettings(s.db, s.now); }},
               {110, [](Seeding& s) { seedMemberTools(s.db, s.now); }}},
      .routes = routes,
      .pages = pages,
      .started = logRechargeCards,
  };
}

}  // namespace vorlane::dev
