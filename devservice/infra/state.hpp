#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "infra/api_request.hpp"
#include "infra/db.hpp"
#include "infra/envelope.hpp"
#include "infra/server.hpp"

namespace vorlane::dev {

// What every part of the service shares. The database is used under dbMutex only.
struct ServiceState {
  ServiceOptions options;
  std::mutex dbMutex;
  std::unique_ptr<Db> db;
  int port = 0;

  std::int64_t now() const { return options.clock(); }
  // Absolute https origin built from the port actually listened on.
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port); }
  void log(const std::string& line) const;
  // Drops and seeds the database; caller holds dbMutex.
  void reseed();
};

// One /v1 call as a route sees it.
struct Context {
  const ApiRequest& req;
  Db& db;
  ServiceState& service;
  std::optional<std::int64_t> member;  // set when the token names a live session

  bool ko() const { return req.korean; }
  std::int64_t now() const { return service.now(); }
  // The signed-in member, or a 401 failure.
  std::int64_t requireMember() const;
};

using Handler = std::function<ApiReply(Context&)>;
// Keyed by "module/action".
using Router = std::map<std::string, Handler>;

void registerDesktopAuth(Router& router);
void registerArea(Router& router);
void registerUsedHome(Router& router);
void registerMemberFavorites(Router& router);
void registerMemberInform(Router& router);
void registerMemberUgcBlock(Router& router);
void registerMemberMessageCenter(Router& router);
void registerItems(Router& router);
void registerMemberCart(Router& router);
void registerMemberAddress(Router& router);
void registerMemberIndex(Router& router);
void registerMyItems(Router& router);
void registerMyTopics(Router& router);
void registerMyLifePosts(Router& router);
void registerNeighborhoodHub(Router& router);
void registerMemberNeighborhoodHub(Router& router);
void registerMemberPersonalStore(Router& router);
void registerMemberBuy(Router& router);
void registerMemberOrder(Router& router);
void registerMemberFeedback(Router& router);

}  // namespace vorlane::dev
