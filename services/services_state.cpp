// The services layer's record of an interpreter (see services_state.h).
#include "services/services_state.h"

#include "macro/interpreter.h"

namespace {
ServicesState first_services;  // what an interpreter whose slot is empty answers (a test program that installs none)
constexpr size_t kServicesSlot = static_cast<size_t>(LayerSlot::Services);
}  // namespace

ServicesState& services_of(Interp& in) {
  void* const st = in.layers[kServicesSlot];
  return st ? *static_cast<ServicesState*>(st) : first_services;
}

void services_install(Interp& in, ServicesState& st) { in.layers[kServicesSlot] = &st; }

Interp& interp_of(const ServicesState& ss) { return ss.interp ? *ss.interp : interp_current(); }
