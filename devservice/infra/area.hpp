#pragma once

// How one area of the service describes itself: its tables, its seed steps, its /v1 routes and the
// pages it serves beside them. The composition root lists the areas; the server runs that list.
#include <httplib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "infra/db.hpp"
#include "infra/seed_random.hpp"
#include "infra/state.hpp"

namespace vorlane::dev {

// What a seed step works with. Every step draws from the one sequence in turn, so the seeded
// data stays the same as long as the steps keep their order.
struct Seeding {
  Db& db;
  std::int64_t now;
  SeedRandom& random;
};

struct SeedStep {
  int order;  // steps of every area run in rising order, inside one transaction
  void (*run)(Seeding&);
};

struct Tables {
  void (*create)(Db&);  // creates them when missing
  void (*drop)(Db&);
};

struct Area {
  std::string_view name;
  std::vector<Tables> tables;
  std::vector<SeedStep> seed;
  void (*routes)(Router&) = nullptr;
  // Everything outside the /v1 envelope: dev endpoints, simulator pages, drawn pictures.
  void (*pages)(httplib::Server&, ServiceState&) = nullptr;
  // Runs once the database is ready, before the first request.
  void (*started)(const ServiceState&) = nullptr;
};

// The areas in order, and the two facts the server asks of them.
struct ServiceParts {
  std::vector<Area> areas;
  // The member a session token names, if any.
  std::function<std::optional<std::int64_t>(Db&, const std::string& token)> sessionMember;
  // True while the database holds no seeded data; the first start seeds it then.
  std::function<bool(Db&)> unseeded;
};

// Creates every area's tables when missing.
void createAreaTables(Db& db, const ServiceParts& parts);
// Drops every area's tables so the next createAreaTables starts empty.
void dropAreaTables(Db& db, const ServiceParts& parts);
// Runs every area's seed steps in their order on an empty database. Deterministic apart from
// times, which follow `now`.
void seedAreas(Db& db, const ServiceParts& parts, std::int64_t now);

}  // namespace vorlane::dev
