/*
 * Walks the list of areas to create or drop their tables, and merges their seed steps into one
 * sequence run inside a single transaction.
 */
#include "infra/area.hpp"

#include <algorithm>

namespace vorlane::dev {

void createAreaTables(Db& db, const ServiceParts& parts) {
  for (const auto& area : parts.areas) {
    for (const auto& tables : area.tables) tables.create(db);
  }
}

void dropAreaTables(Db& db, const ServiceParts& parts) {
  for (const auto& area : parts.areas) {
    for (const auto& tables : area.tables) tables.drop(db);
  }
}

void seedAreas(Db& db, const ServiceParts& parts, std::int64_t now) {
  std::vector<SeedStep> steps;
  for (const auto& area : parts.areas) steps.insert(steps.end(), area.seed.begin(), area.seed.end());
  // Stable, so steps with equal order run as the areas list them and take the same share of the
  // random sequence.
  std::stable_sort(steps.begin(), steps.end(),
                   [](const SeedStep& a, const SeedStep& b) { return a.order < b.order; });
  SeedRandom random(20240601);
  Seeding seeding{db, now, random};
  Transaction tx(db);
  for (const auto& step : steps) step.run(seeding);
  tx.commit();
}

}  // namespace vorlane::dev
