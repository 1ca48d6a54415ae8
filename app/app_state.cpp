#include "app/app_state.h"

#include "macro/interpreter.h"

namespace {
// What app_at_edge answers until one is installed (a test program that
// installs none). Never destroyed, as the program's own.
AppState& first_app = *new AppState;
AppState* installed = &first_app;
}  // namespace

AppState& app_at_edge() { return *installed; }

void app_install(AppState& st) { installed = &st; }

Interp& interp_of(const AppState& app) { return app.interp ? *app.interp : interp_current(); }
