/*
 * Bundles the tables, seeding, routes and dev pages of notices and chat into one Area value, so
 * that the caller needs no knowledge of the parts.
 */
#include "messages/area.hpp"

#include "messages/chat.hpp"
#include "messages/seed.hpp"
#include "messages/wiring.hpp"

namespace vorlane::dev {

namespace {

void routes(Router& router) {
  registerMemberChat(router);
  registerMemberMessageCenter(router);
}

}  // namespace

Area messagesArea() {
  return {
      .name = "messages",
      .tables = {{createNoticeTables, dropNoticeTables}, {createChatSchema, dropChatSchema}},
      .seed = {{90, [](Seeding& s) { seedMessages(s.db, s.now); }}},
      .routes = routes,
      .pages = registerDevMessageEndpoints,
  };
}

}  // namespace vorlane::dev
