/*
 * Declares the function that adds the member chat routes to a router.
 */
#pragma once

#include "infra/state.hpp"

namespace vorlane::dev {

void registerMemberChat(Router& router);

}  // namespace vorlane::dev
