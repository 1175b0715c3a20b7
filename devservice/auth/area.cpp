#include "auth/area.hpp"

#include "auth/wiring.hpp"

namespace vorlane::dev {

Area authArea() {
  return {
      .name = "auth",
      .tables = {{createAuthTables, dropAuthTables}},
      // After the region tree, which the members live in.
      .seed = {{20, seedMembers}},
      .routes = registerDesktopAuth,
      .pages = registerDevEndpoints,
  };
}

}  // namespace vorlane::dev
