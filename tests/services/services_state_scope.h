// A fresh services state for a test case, put back after.
#pragma once

#include "services/services_state.h"
#include "tests/fresh_state.h"

namespace servicestest {

using FreshServicesState = FreshState<ServicesState, services_state, services_install>;

}  // namespace servicestest
