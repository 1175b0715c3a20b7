#pragma once

#include "infra/area.hpp"

namespace vorlane::dev {

// The mall: catalogue, cart, addresses, orders and payment.
Area mallArea();

}  // namespace vorlane::dev
