#include "services.hpp"

namespace vorlane::services {

void registerServices(CommandTable& /*table*/, const ServicesOptions& /*options*/) {}

void registerSessionCommands(CommandTable& /*table*/) {}

}  // namespace vorlane::services
