#pragma once

// What the community area's description joins: its routes (tables, seed and pictures are in
// community.hpp).
#include "infra/state.hpp"

namespace vorlane::dev {

void registerNeighborhoodHub(Router& router);
void registerMemberNeighborhoodHub(Router& router);

}  // namespace vorlane::dev
