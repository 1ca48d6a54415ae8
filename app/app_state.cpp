#include "app/app_state.h"

namespace {
// Transitional: what app_state answers until one is installed. Never
// destroyed, as the program's own.
AppState& first_app = *new AppState;
}  // namespace

AppState* app_installed = &first_app;

void app_install(AppState& st) { app_installed = &st; }
