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

struct ServiceParts;

// What every part of the service shares. The database is used under dbMutex only.
struct ServiceState {
  ServiceOptions options;
  std::mutex dbMutex;
  std::unique_ptr<Db> db;
  int port = 0;
  const ServiceParts* parts = nullptr;  // the areas the service runs

  std::int64_t now() const { return options.clock(); }
  // Absolute https origin built from the port actually listened on.
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port); }
  void log(const std::string& line) const;
  // Drops every area's tables and seeds them anew; caller holds dbMutex.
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

}  // namespace vorlane::dev
