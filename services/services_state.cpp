// The installed services state (see services_state.h).
#include "services/services_state.h"

namespace {
ServicesState first_services;  // transitional: what services_state answers until one is installed
}  // namespace
ServicesState* services_installed = &first_services;

void services_install(ServicesState& st) { services_installed = &st; }
