#include "app/app_state.h"

#include "macro/interpreter.h"

namespace {
// What an interpreter whose slot is empty answers (a test program that
// installs none). Never destroyed, as the program's own.
AppState& first_app = *new AppState;
constexpr size_t kAppSlot = static_cast<size_t>(LayerSlot::App);
}  // namespace

AppState& app_at_edge() {
  void* const st = interp_current().layers[kAppSlot];
  return st ? *static_cast<AppState*>(st) : first_app;
}

AppState& app_of(Interp& in) {
  void* const st = in.layers[kAppSlot];
  return st ? *static_cast<AppState*>(st) : app_at_edge();
}

void app_install(Interp& in, AppState& st) { in.layers[kAppSlot] = &st; }

Interp& interp_of(const AppState& app) { return app.interp ? *app.interp : interp_current(); }
