// A fresh services state for a test case, put back after.
#pragma once

#include "macro/interpreter.h"
#include "services/services_state.h"
#include "tests/fresh_state.h"

namespace servicestest {

// The record of the installed interpreter: what a test case hands the
// services functions it calls, as the program's ports do.
inline ServicesState& installed() { return services_of(interp_current()); }
inline void install(ServicesState& st) { services_install(interp_current(), st); }

using FreshServicesState = FreshState<ServicesState, installed, install>;

}  // namespace servicestest
